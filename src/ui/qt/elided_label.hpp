// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLabel>
#include <QString>

// A label for a path or an action line: plain text, each line elided in the
// middle to the width it is given, the whole text in its tooltip. It asks the
// layout for no width of its own, so a long name never widens the window.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {});

    void set_full_text(const QString& text);
    const QString& full_text() const { return full_text_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_text_;
};
