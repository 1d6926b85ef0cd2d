/*
 * Presents a stretch of the editor's text to Qt's clipboard and drag machinery in two formats: the
 * raw bytes under `bytesFormat_`, and Unicode text under text/plain. Both are produced only when
 * `retrieveData` is called, from the shared pieces held since construction. Formats set on the
 * base QMimeData are still offered after these two.
 */
#include "TextMimeData.h"

#include "EightBitText.h"
#include "platform/memory/large_pages.h"

#include <algorithm>

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

TextMimeData::TextMimeData(orvelin::editor::Pieces pieces, QString bytesFormat)
    : pieces_(std::move(pieces)), bytesFormat_(std::move(bytesFormat))
{
}

QStringList TextMimeData::formats() const
{
    // Own formats come first so readers that take the first match prefer the exact bytes; base
    // formats are then appended, with any already listed skipped.
    QStringList all{bytesFormat_, kPlainText};
    for (const QString& format : QMimeData::formats()) {
        if (!all.contains(format))
            all << format;
    }
    return all;
}

bool TextMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == bytesFormat_ || mimeType == kPlainText || QMimeData::hasFormat(mimeType);
}

QByteArray TextMimeData::bytes() const
{
    const std::size_t size = orvelin::editor::totalSize(pieces_);
    // Left uninitialized because the copy loop below overwrites it piece after piece.
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    orvelin::platform::adviseLargePages(bytes.data(), size);
    char* out = bytes.data();
    for (const auto& piece : pieces_)
        out = std::copy(piece.data, piece.data + piece.size, out);
    return bytes;
}

QVariant TextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == bytesFormat_)
        return bytes();
    if (mimeType == kPlainText) {
        const QString text = eightbit::unicodeOf(pieces_);
        // A caller asking for bytes under text/plain gets the text encoded as UTF-8 rather than a
        // QString.
        if (type.id() == QMetaType::QByteArray)
            return text.toUtf8();
        return text;
    }
    return QMimeData::retrieveData(mimeType, type);
}
