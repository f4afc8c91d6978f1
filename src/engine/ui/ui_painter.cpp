/*
 * Appends each painter call to one list in the order it arrives, copying the strings so the record
 * outlives the call, and can reduce that list to short lines for comparison.
 */
#include "engine/ui/ui_painter.h"

namespace hs {

void RecordingPainter::DrawRect(const UiRectDraw& draw) {
    Op op{.kind = Kind::Rect, .rect = draw, .name = std::string(draw.sprite)};
    // The view is valid only during the call, so it is cleared once name holds a copy; kept, it
    // could dangle.
    op.rect.sprite = {};
    ops_.push_back(std::move(op));
}

void RecordingPainter::DrawText(const UiTextDraw& draw) {
    Op op{.kind = Kind::Text, .text = draw, .name = std::string(draw.text)};
    op.text.text = {};
    ops_.push_back(std::move(op));
}

// The rectangle is stored as given, not intersected with the clips around it.
void RecordingPainter::PushClip(const UiRect& rect) {
    ops_.push_back({.kind = Kind::PushClip, .clip = rect});
}

void RecordingPainter::PopClip() {
    ops_.push_back({.kind = Kind::PopClip});
}

void RecordingPainter::BeginMask(const UiRectDraw& shape) {
    Op op{.kind = Kind::BeginMask, .rect = shape, .name = std::string(shape.sprite)};
    op.rect.sprite = {};
    ops_.push_back(std::move(op));
}

void RecordingPainter::EndMask() {
    ops_.push_back({.kind = Kind::EndMask});
}

// Positions, sizes and colours are left out. A circle inside a clip gives "clip", "rect:circle",
// "/clip"; a rectangle without a sprite gives "rect:".
std::vector<std::string> RecordingPainter::Summary() const {
    std::vector<std::string> out;
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Kind::Rect:
                out.push_back("rect:" + op.name);
                break;
            case Kind::Text:
                out.push_back("text:" + op.name);
                break;
            case Kind::PushClip:
                out.push_back("clip");
                break;
            case Kind::PopClip:
                out.push_back("/clip");
                break;
            case Kind::BeginMask:
                out.push_back("mask:" + op.name);
                break;
            case Kind::EndMask:
                out.push_back("/mask");
                break;
        }
    }
    return out;
}

}  // namespace hs
