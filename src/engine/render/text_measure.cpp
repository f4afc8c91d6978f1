/*
 * Loads two fonts and returns a closure that measures text with one of them, or passes on the
 * first load error.
 */
#include "engine/render/text_measure.h"

#include <memory>

#include "engine/render/font.h"

namespace hs {

Result<TextMeasure> LoadTextMeasure(const RendererDesc& desc) {
    auto regular = Font::Load(desc.regularFont, desc.fontBaseSize);
    if (!regular) return Fail(regular.error());
    auto bold = Font::Load(desc.boldFont, desc.fontBaseSize);
    if (!bold) return Fail(bold.error());
    // Shared ownership keeps both fonts alive for as long as a copy of the returned closure
    // exists.
    auto r = std::make_shared<const Font>(std::move(regular.value()));
    auto b = std::make_shared<const Font>(std::move(bold.value()));
    return TextMeasure([r, b](std::string_view text, float size, bool isBold, float maxWidth) {
        return (isBold ? *b : *r).Measure(text, size, maxWidth);
    });
}

}  // namespace hs
