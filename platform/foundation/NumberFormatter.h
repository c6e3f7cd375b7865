// Number formatting in the en_US styles: decimal ("1,234.568"), currency ("$1,234.00"), percent
// ("12%"), scientific ("1.234E3") and spell-out ("one thousand two hundred thirty-four").
// Standard library only. Rounding is half-even on the shortest decimal form of the double, as platform
// formatters do. The shared formatters are immutable and safe to use from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The numeric values are the style numbers the application passes around.
enum class NumberStyle { Decimal = 1, Currency = 2, Percent = 3, Scientific = 4, SpellOut = 5 };

class NumberFormatter {
  public:
    explicit NumberFormatter(NumberStyle style);

    // One process-wide formatter per style, made on first use.
    static const NumberFormatter& shared(NumberStyle style);

    NumberStyle style() const { return style_; }
    int minimumFractionDigits() const { return minFraction_; }
    int maximumFractionDigits() const { return maxFraction_; }
    // Lowering the maximum below the minimum lowers the minimum too, and the reverse.
    void setMaximumFractionDigits(int digits);
    void setMinimumFractionDigits(int digits);
    void setCurrencySymbol(std::string symbol) { currencySymbol_ = std::move(symbol); }
    void setUsesGroupingSeparator(bool on) { grouping_ = on; }

    std::string format(double value) const;
    // Reads text in this style back ("$1,234.50", "12%", "1,234"); nullopt when it is no number.
    std::optional<double> parse(std::string_view text) const;

  private:
    NumberStyle style_;
    int minFraction_ = 0;
    int maxFraction_ = 3;
    bool grouping_ = true;
    std::string currencySymbol_ = "$";
};

// The value in the given style number (1 to 5); nullopt for any other number.
std::optional<std::string> stringWithNumberStyle(double value, int style);

}  // namespace platform
