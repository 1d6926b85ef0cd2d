#include "Document.h"

#include "TextRules.h"

#include <algorithm>

namespace orvelin::editor {

std::pair<std::size_t, std::size_t> Document::wholeBreaks(std::size_t from, std::size_t to) const
{
    // An empty range stays empty, but both ends move together to the position outsideBreak gives.
    const PieceText& bytes = text();
    to = std::min(to, bytes.size());
    from = std::min(from, to);
    if (from == to) {
        from = to = outsideBreak(bytes, from);
        return {from, to};
    }
    from = outsideBreak(bytes, from);
    // When isBreakAt holds at the last byte, the range grows by one byte so it does not end
    // between the two bytes of a pair.
    if (isBreakAt(bytes, to - 1))
        ++to;
    return {from, to};
}

Change Document::replace(std::size_t from, std::size_t to, const Pieces& with, Selection before, Selection after,
                         bool typed)
{
    const auto range = wholeBreaks(from, to);
    // The key must be taken before the edit, because afterwards text() is already the new text.
    const auto key = RowMemo::keyOf(text());
    const Change change = history_.replace(range.first, range.second, with, before, after, typed);
    followRows(change, key);
    return change;
}

Change Document::replaceAll(std::string&& bytes, Selection before, std::size_t breaks)
{
    return replaceAllBy(piecesOf(std::move(bytes)), before, breaks);
}

Change Document::replaceAll(Store store, Selection before, std::size_t breaks)
{
    return replaceAllBy(piecesOf(std::move(store)), before, breaks);
}

Change Document::replaceAllBy(const Pieces& with, Selection before, std::size_t breaks)
{
    const auto key = RowMemo::keyOf(text());
    const Change change = history_.replace(0, size(), with, before, Selection{0, 0}, false, breaks);
    followRows(change, key);
    return change;
}

Change Document::undo(Selection& selection)
{
    const auto key = RowMemo::keyOf(text());
    const Change change = history_.undo(selection);
    followRows(change, key);
    return change;
}

Change Document::redo(Selection& selection)
{
    const auto key = RowMemo::keyOf(text());
    const Change change = history_.redo(selection);
    followRows(change, key);
    return change;
}

bool Document::setMetrics(const RowLayout::Advances& advances, std::int64_t width)
{
    if (advances == layout_.advances() && width == layout_.width())
        return false;
    layout_.setMetrics(advances, width);
    layout_.restart(text(), breakCount());
    return true;
}

void Document::followRows(const Change& change, const RowMemo::Key& before)
{
    // This is also true when an empty text gets its first insertion, since that change starts at 0
    // and inserts the whole new size.
    if (change.at == 0 && change.inserted == size()) {
        // A whole new text: its rows may be known from before (undo of a
        // coding); the rows of the text it replaced are kept likewise.
        rowMemo_.keep(before, layout_, layout_.takeRows());
        RowLayout::Rows rows;
        if (rowMemo_.recall(RowMemo::keyOf(text()), layout_, rows))
            layout_.adoptRows(std::move(rows));
        else
            layout_.restart(text(), breakCount());
    } else {
        layout_.update(text(), change.at, change.removed, change.inserted);
    }
}

}  // namespace orvelin::editor
