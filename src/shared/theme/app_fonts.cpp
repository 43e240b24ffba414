/*
 * Builds QFonts from a fixed table of named text styles; an unknown name falls back to bodyMedium
 * with a warning.
 */
#include "shared/theme/app_fonts.h"

#include <array>

#include "logger_setup.h"

namespace {

constexpr std::array<TextStyleSpec, 11> styles{{
    {"headlineLarge", 32, 700, 0.4},
    {"headlineMedium", 22, 500, 1.0},
    {"headlineSmall", 18, 500, 0.4},
    {"titleLarge", 20, 500, 0.8},
    {"titleMedium", 16, 500, 0.8},
    {"titleSmall", 14, 500, 0.8},
    {"bodyLarge", 16, 300, 0.8},
    {"bodyMedium", 14, 300, -0.4},
    {"bodySmall", 12, 300, -0.4},
    {"displayLarge", 16, 200, 0.8},
    {"displayMedium", 14, 200, -0.4},
}};

// A linear, case-sensitive match on the exact name; returns nullptr when no entry matches.
const TextStyleSpec *find(const QString &name)
{
    for (const auto &style : styles)
        if (name == QLatin1String(style.name))
            return &style;
    return nullptr;
}

QFont makeFont(const TextStyleSpec &style)
{
    QFont font(AppFonts::family());
    font.setPixelSize(style.pixelSize);
    // Qt's weights are the same 100..900 scale, so the numbers carry over as they are.
    font.setWeight(QFont::Weight(style.weight));
    // Absolute spacing, so the table's values are logical pixels added between letters, and
    // negative values tighten the text.
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

} // namespace

AppFonts::AppFonts(QObject *parent) : QObject(parent) {}

std::span<const TextStyleSpec> AppFonts::textDarkTheme()
{
    return styles;
}

QFont AppFonts::textStyle(const QString &styleName)
{
    if (const TextStyleSpec *style = find(styleName))
        return makeFont(*style);
    vlog::Logger::get(QStringLiteral("AppFonts"))
        .warning(QStringLiteral("unknown text style %1").arg(styleName));
    // bodyMedium is in the table, so this second lookup never returns nullptr.
    return makeFont(*find(QStringLiteral("bodyMedium")));
}

QFont AppFonts::fontSized(const QString &styleName, int pixelSize) const
{
    QFont font = textStyle(styleName);
    // Zero or a negative size keeps the style's own size. Example: fontSized("titleLarge", 18)
    // gives 18 px, and with 0 it stays 20 px.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

bool AppFonts::hasStyle(const QString &styleName) const
{
    return find(styleName) != nullptr;
}
