#pragma once
// The clipboard's and a drag's form of a stretch of the editor's text: the
// exact bytes, and the text as other programs read it. Holds the stretch as
// pieces shared with the text (they never change), so copying a whole large
// text costs nothing until a program asks for it, and each form is made only
// when asked for.

#include "PieceText.h"

#include <QMimeData>

class TextMimeData : public QMimeData {
public:
    TextMimeData(orvelin::editor::Pieces pieces, QString bytesFormat);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray bytes() const;

    orvelin::editor::Pieces pieces_;
    QString bytesFormat_;
};
