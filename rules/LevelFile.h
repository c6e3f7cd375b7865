// The level files of the timed level games ("level_%02d.xml"): pieces of a layout in the
// 1024 x 768 design space and the pieces that may carry key cards. Read start tag by start tag;
// the pieces read before a fault in the XML are kept (the fault is reported with them). A file
// that is missing, empty, over the limits or without a piece is refused with a reason, and so is
// one with a Size of no width or height (its pieces could never be touched, so the level never
// cleared). The
// current size and whether a piece is open carry over from one file read to the next, for the
// whole process (a Position before any Size takes the last size read); main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Geometry.h"

struct LevelPiece {
    platform::Point origin;  // top-left corner in the design space
    platform::Size size;     // a piece wider than high lies turned a quarter turn
    int number = 0;          // the Sprites read before it; key lists name pieces by it
    bool rotated() const { return size.width > size.height; }
    platform::Point centre() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
};

struct LevelFile {
    static constexpr int kMaxPieces = 64;
    static constexpr int kMinKeys = 3;

    std::vector<LevelPiece> pieces;  // in file order, later ones above earlier ones
    std::vector<int> keyHighs;       // pieces drawn with "14.png"
    std::vector<int> keyDowns;       // pieces drawn with "27.png"
    // The XML fault that ended the reading early ("line N: ..."); empty when the file was read
    // whole. A key list cut short by it to one or two entries is dropped.
    std::string parseError;

    // Reads a level from XML text: Size, object, Position and Sprite elements in document
    // order. Every Position inside an open piece makes a piece, numbered by the Sprites read
    // before it; a second Position before the Sprite makes a second piece of the same number,
    // and the later one stands for the number (the earlier keeps its place and card). A Sprite
    // closes the open piece and counts, with or without a Position, so a number may have no
    // piece. Answers nothing (and a reason in *error) for a bad point string, a Size not above 0
    // in both directions, no pieces (also
    // when malformed XML ends the file before any), or more than kMaxPieces pieces or numbers.
    // Key lists are checked by the game (keysFit), which alone knows the list it uses.
    static std::optional<LevelFile> parse(std::string_view xml, std::string* error = nullptr);
    // True when the key list the level uses (the low one when lowerKeys) has no entry or at
    // least kMinKeys: the game draws three different key pieces from it.
    bool keysFit(bool lowerKeys) const;
    // The size and open piece carried between files: back to none and closed (tests).
    static void resetCarriedState();
    static std::optional<LevelFile> load(const std::filesystem::path& path, std::string* error = nullptr);
    // The resource name of a level: level L is read from "level_%02d" with L + 1.
    static std::string resourceName(int level);
};

// "{x, y}" (spaces allowed); nothing when the text is not two finite numbers in braces.
std::optional<platform::Point> ParsePointString(std::string_view text);
