// Cards: a bit with a serial number, a face and a back that turns over with a short flip.
// Serials 1..52 (suit = (serial-1)/13 in clubs, diamonds, hearts, spades order; rank =
// (serial-1)%13+1), 53 the wild card. The card size and the face style are class-wide.
// Main thread only. Missing face or back images draw nothing.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/layers/Transform3D.h"
#include "table/Bit.h"

class Card;

// The range of serials a card class deals, with the way to make one of its cards; decks are
// built from a class (a one-, two- or three-suit class for the Spider variants).
struct CardClass {
    int location = 0;
    int length = 0;
    std::function<std::shared_ptr<Card>(int serial, platform::Point position)> make;
};

class Card : public Bit {
  public:
    static constexpr int kWildSerial = 53;

    const char* className() const override { return "Card"; }
    Card* asCard() override { return this; }

    // Makes a face-down card of the given serial at the position, with its back and front.
    static std::shared_ptr<Card> make(int serial, platform::Point position);

    // Each side as evenSide makes it.
    static platform::Size cardSize();
    static void setCardSize(platform::Size size);
    // A side as the card class keeps it: truncated to an integer and made even towards zero (73.9
    // becomes 72). Layouts that measure a card before setting its size read it here.
    static double evenSide(double side) { return side - std::fmod(side, 2); }
    // The part of a face of that size, from its top left corner (and, turned, from its bottom
    // right), that shows its rank: what a card laid over it must leave uncovered for the rank to
    // be read.
    static platform::Size rankCornerSize(platform::Size card);
    static const platform::Transform3D& faceUpTransform();
    static const platform::Transform3D& faceDownTransform();
    // Card itself has no range: an assertion, answering an empty range.
    static CardClass cardClass();

    int serialNumber() const { return serialNumber_; }
    // Replaces the serial only; resetFrontImage refreshes the face.
    void setToSerialNumber(int serial) { serialNumber_ = serial; }

    bool faceUp() const { return faceUp_; }
    bool faceUpPretty() const { return faceUp_; }
    void setFaceUp(bool up);
    void setFaceUpPretty(bool up) { setFaceUp(up); }
    // Face down at once, running animations of the two faces removed.
    void resetCard();

    void resetBackImage();
    virtual void resetFrontImage() {}
    // Rescales both faces (board resize).
    void xMulYMul(double xMul, double yMul);
    // 1 (descending) when this serial is lower, else -1: sorting puts the highest first.
    int serialCompare(const Card& other) const { return serialNumber_ < other.serialNumber_ ? 1 : -1; }

    const std::shared_ptr<VUZLayer>& front() const { return front_; }
    const std::shared_ptr<VUZLayer>& back() const { return back_; }

    std::string description() const override;
    // A card of the same class and serial number.
    bool isLayoutTwinOf(const platform::Layer& other) const override;

    // Cancels every delayed perform aimed at the card and does the bit's destroy.
    void destroy() override;

    Card() = default;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<Card>(); }
    void copyFieldsFrom(const VUZLayer& other) override;
    void didCopySublayers(const VUZLayer& other) override;
    // Called once by the factories after construction (shared ownership exists then).
    void setUp(int serial, platform::Point position);
    virtual std::shared_ptr<VUZLayer> createFront();
    std::shared_ptr<VUZLayer> createBack();

    std::shared_ptr<VUZLayer> front_;
    std::shared_ptr<VUZLayer> back_;

  private:
    int serialNumber_ = 0;
    bool faceUp_ = false;
};

class PlayingCard : public Card {
  public:
    const char* className() const override { return "PlayingCard"; }
    PlayingCard* asPlayingCard() override { return this; }
    static std::shared_ptr<PlayingCard> make(int serial, platform::Point position = {});
    static CardClass cardClass();

    static std::string cardPngForSerialNumber(int serial);
    // Stores the face style and loads every face of it, so a missing face shows at once.
    static void setCardChoice(int style);
    // The same in two halves, for a launch whose first frame needs only the faces it shows: the
    // style alone, then (after that frame) the faces of the style in force.
    static void setCardStyle(int style);
    static void loadFaces();
    static int cardChoice();

    void resetFrontImage() override;
    int rank() const;
    int suit() const;
    // 0 red (diamonds, hearts), 1 black (clubs, spades, the wild card).
    int color() const;
    int pokerRank() const;
    std::string pokerEvalDescription() const;
    int pokerCompare(const PlayingCard& other) const { return pokerRank() < other.pokerRank() ? 1 : -1; }
    std::string suitString() const;
    std::string rankString() const;
    std::string description() const override;

    // Shows the plain face with the key badge over it, drawn once for each face and size shown:
    // keying a key card again changes nothing.
    void makeKeyCard();
    bool keyCard() const { return keyCard_; }
    // Key faces drawn since the program started (those taken from the kept ones not counted).
    static std::uint64_t keyFacesDrawn();
    // Shows the key face `twin` drew (a card of the same size): false, changing nothing, when
    // the twin is no key card or their fronts differ in size.
    bool takeKeyFaceFrom(const PlayingCard& twin);

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<PlayingCard>(); }
    void copyFieldsFrom(const VUZLayer& other) override;
    std::shared_ptr<VUZLayer> createFront() override;

  private:
    bool keyCard_ = false;
};

// Deck classes of one, two and three suits (spades; hearts and spades; all but clubs).
struct PlayingCardOneSuit {
    static CardClass cardClass();
};
struct PlayingCardTwoSuit {
    static CardClass cardClass();
};
struct PlayingCardThreeSuit {
    static CardClass cardClass();
};

// Rank, suit and colour of a serial without a card.
int RankOfSerial(int serial);
int SuitOfSerial(int serial);
int ColorOfSerial(int serial);
