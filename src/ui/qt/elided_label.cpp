// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/elided_label.hpp"

#include <QFontMetrics>
#include <QStringList>

// Keeps the full text apart from the shown one, and cuts the shown one again from it after each
// new text or resize, so widening the label brings hidden characters back.
ElidedLabel::ElidedLabel(const QString& text)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    set_full_text(text);
}

void ElidedLabel::set_full_text(const QString& text)
{
    // A null label text means nothing was ever shown, so the constructor's first call goes through
    // even with an empty text.
    if (text == full_text_ && !QLabel::text().isNull()) {
        return;
    }
    full_text_ = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    QStringList lines = full_text_.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = metrics.elidedText(line, Qt::ElideMiddle, width);
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    setToolTip(shown == full_text_ ? QString() : full_text_);
    // Setting a text makes the label update its layout, so an unchanged one is not set again on
    // each resize.
    if (QLabel::text() != shown) {
        QLabel::setText(shown);
    }
}
