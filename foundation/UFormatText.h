#pragma once
#include <QList>
#include <QLocale>
#include <QString>
#include <concepts>
#include <initializer_list>
#include <variant>

// One argument of FormatText: a text, an integer or a floating-point number.
class TFormatArg {
public:
    TFormatArg(const QString& Value) : FValue(Value) {}
    TFormatArg(const char* Value) : FValue(QString::fromUtf8(Value)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TFormatArg(T Value) {
        if constexpr (std::is_signed_v<T>)
            FValue = static_cast<qint64>(Value);
        else
            FValue = static_cast<quint64>(Value);
    }
    template <std::floating_point T> TFormatArg(T Value) : FValue(static_cast<double>(Value)) {}

    using Value = std::variant<QString, qint64, quint64, double>;
    [[nodiscard]] const Value& value() const { return FValue; }

private:
    Value FValue;
};

// Fills the run-time format strings of the language texts:
//   %[index:][-][width][.precision]type   with type s, d, u, x or f, and %% for a percent sign.
// Language texts are edited by translators, so a placeholder that does not fit its argument (none
// left, wrong type, unknown type, broken syntax) never throws and never reads past the arguments:
// it is copied to the result as written, so the fault stays visible, and Ok (when given) becomes
// false. Extra arguments are ignored. %s takes any argument; d, u and x take integers; f takes
// integers and floating-point numbers. Numbers use the decimal separator of the default QLocale.
[[nodiscard]] QString FormatText(const QString& Format, const QList<TFormatArg>& Args, bool* Ok = nullptr);
[[nodiscard]] inline QString FormatText(const QString& Format, std::initializer_list<TFormatArg> Args,
                                        bool* Ok = nullptr) {
    return FormatText(Format, QList<TFormatArg>(Args), Ok);
}

// Value written with exactly Decimals decimals (no grouping). Ties are decided on the shortest
// decimal form of the value and rounded away from zero, so 1.25 with one decimal gives "1.3".
[[nodiscard]] QString FormatFixed(double Value, int Decimals, const QLocale& Locale = QLocale());
