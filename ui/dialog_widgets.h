#pragma once
// Small builders the dialog windows share: a named push button, a colour swatch on a button, a spin
// box whose range comes from a settings table, and the list of ornament icons.
#include "document/params.h"
#include "ui/qt_platform.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <string_view>
#include <vector>

namespace kv::ui {

// A button that never becomes the default by taking the focus, so Enter still means "OK".
inline QPushButton* Button(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

inline void PaintSwatch(QPushButton* b, TWinColor c) {
    QPixmap pm(40, 16);
    pm.fill(QColorFromWinColor(c));
    b->setIcon(QIcon(pm));
    b->setIconSize(pm.size());
}

// Named after the table row, with the row's range.
template <class S> QSpinBox* Spin(QWidget* parent, std::string_view name) {
    const TParam<S>& p = *FindParam(S::Params(), name);
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    s->setRange(p.Min, p.Max);
    return s;
}

// The ornament list "ListView1": one 32-pixel icon per ornament, numbered from 1; a missing
// ornament shows grey.
inline QListWidget* OrnamentList(QWidget* parent, const std::vector<TBitmap32>& icons) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    list->setGridSize(QSize(48, 52));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setMinimumHeight(130);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const TBitmap32& icon = icons[i];
        QPixmap pm = icon.Empty() ? QPixmap(16, 16) : QPixmap::fromImage(QImageFromBitmap(icon));
        if (icon.Empty()) pm.fill(Qt::lightGray);
        list->addItem(new QListWidgetItem(QIcon(pm.scaled(32, 32)), QString::number(int(i) + 1)));
    }
    return list;
}

} // namespace kv::ui
