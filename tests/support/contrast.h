#pragma once
// How well a text stands out from its background: WCAG's relative luminance
// and contrast ratio (4.5:1 or more reads well).

#include <QColor>
#include <algorithm>
#include <cmath>

namespace orvelin::testing {

inline double relativeLuminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double contrastRatio(double luminanceA, double luminanceB) {
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    return contrastRatio(relativeLuminance(a.rgb()), relativeLuminance(b.rgb()));
}

}  // namespace orvelin::testing
