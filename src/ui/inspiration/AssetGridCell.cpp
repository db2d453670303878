/*
 * Lets one reusable grid cell show either a folder or a work, with both buttons stacked in the
 * same layout. bind() stores the item, fills the matching button and passes it to present(), which
 * brings it to the front. A press on either button hands the stored item to the callback, so the
 * connections made once stay right across rebinding. The static helpers build and read the items,
 * JSON objects with a "kind" and a "value". The folder button is made on demand and is null until
 * then.
 */
#include "ui/inspiration/AssetGridCell.h"

#include "ui/inspiration/AssetTile.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Icons.h"

#include "ui/kit/theme/Fonts.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTextLayout>

namespace {

constexpr int folderPadding = 16;

// Measured on two lines of CJK text: its fallback font is taller than the UI font.
int folderHeight(const QFontMetrics &metrics)
{
    // The 1000 by 1000 box is only room to measure in: the two short lines break at the newline
    // alone, so the result is two line heights plus 16 pixels above and below.
    return 2 * folderPadding + metrics.boundingRect(QRect(0, 0, 1000, 1000), 0, QStringLiteral("场景\n场景")).height();
}

// A folder of the asset center: its symbol and name (two lines at most) on a rounded panel.
class FolderTile final : public QAbstractButton {
public:
    explicit FolderTile(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("folderTile"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint when the pointer enters or leaves, which the underMouse() border in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        setFont(Fonts::body());
    }

    QSize sizeHint() const override { return {180, folderHeight(fontMetrics())}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = Brand::isDark(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centres a 1-pixel outline on whole pixels and keeps it inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, Brand::panel.resolve(dark));
        if (hasFocus() || underMouse())
            painter.strokePath(shape, QPen(hasFocus() ? Brand::green.resolve(dark) : Brand::border.resolve(dark),
                                           hasFocus() ? 2 : 1));
        const int icon = 18;
        const QRect symbol(padding, (height() - icon) / 2, icon, icon);
        painter.drawPixmap(symbol, Icons::pixmap(QStringLiteral("folder.fill"), Brand::green.resolve(dark), icon,
                                                 devicePixelRatioF()));
        // QRect::right() is the last pixel inside, hence the + 1: a symbol at 16 that is 18 wide
        // has right() 33, and the text starts at 33 + 1 + 8 = 42.
        const int left = symbol.right() + 1 + 8;
        const QRect area(left, padding, width() - left - padding, height() - 2 * padding);
        painter.setPen(Brand::text.resolve(dark));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, twoLines(text(), area.width()));
    }

private:
    static constexpr int padding = folderPadding;

    QString twoLines(const QString &name, int width) const
    {
        const QFontMetrics metrics = fontMetrics();
        QTextLayout layout(name, font());
        layout.beginLayout();
        QStringList lines;
        // createLine() turns invalid once the text is used up, so a short name ends the loop after
        // one line.
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            lines.append(name.mid(line.textStart(), line.textLength()));
            // The elision gets everything from the start of the second line, not just what fitted
            // on it; otherwise the text would fit and no ellipsis would show that more follows.
            if (lines.size() == 2 && line.textStart() + line.textLength() < name.size())
                lines.last() = metrics.elidedText(name.mid(line.textStart()), Qt::ElideRight, width);
        }
        layout.endLayout();
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace

AssetGridCell::AssetGridCell(ImageLoader *loader, Pressed pressed, QWidget *parent)
    : QWidget(parent), m_pressed(std::move(pressed)), m_layout(new QStackedLayout(this)),
      m_tile(new AssetTile(loader, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout->addWidget(m_tile);
    connect(m_tile, &QAbstractButton::clicked, this, [this] {
        if (m_pressed)
            m_pressed(m_item);
    });
}

QAbstractButton *AssetGridCell::folder()
{
    // Made when the cell first shows a folder: a cell that has shown only works holds no hidden
    // button with nothing to say.
    if (!m_folder) {
        m_folder = new FolderTile(this);
        m_layout->addWidget(m_folder);
        connect(m_folder, &QAbstractButton::clicked, this, [this] {
            if (m_pressed)
                m_pressed(m_item);
        });
    }
    return m_folder;
}

void AssetGridCell::present(QAbstractButton *current)
{
    // The one shown takes the focus; the other, kept for the next item, is no stop of a reader
    // or of the Tab key.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_tile), m_folder}) {
        // The list holds a null m_folder in a cell that has not shown a folder yet.
        if (button)
            button->setFocusPolicy(button == current ? Qt::StrongFocus : Qt::NoFocus);
    }
    m_layout->setCurrentWidget(current);
}

JSON AssetGridCell::folderItem(const JSON &folder)
{
    return JSON::object({{"kind", "folder"}, {"value", folder}});
}

JSON AssetGridCell::assetItem(const JSON &asset)
{
    return JSON::object({{"kind", "asset"}, {"value", asset}});
}

bool AssetGridCell::isFolder(const JSON &item)
{
    // Any other kind is handled as a work.
    return item.text(u"kind") == u"folder";
}

JSON AssetGridCell::payload(const JSON &item)
{
    return item[u"value"];
}

QString AssetGridCell::key(const JSON &item)
{
    // A folder and a work that share the id 7 become "folder:7" and "asset:7".
    return (isFolder(item) ? QStringLiteral("folder:") : QStringLiteral("asset:")) + payload(item).id();
}

QString AssetGridCell::accessibleName(const JSON &item)
{
    return isFolder(item) ? payload(item).text(u"name") : AssetTile::accessibleLabel(payload(item));
}

void AssetGridCell::bind(const JSON &item)
{
    m_item = item;
    const JSON value = payload(item);
    if (isFolder(item)) {
        const QString name = value.text(u"name");
        QAbstractButton *button = folder();
        button->setText(name);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->update();
        present(button);
    } else {
        m_tile->setAsset(value);
        present(m_tile);
    }
    // Comes last because sizeHint() depends on the item and on whether the folder button exists.
    updateGeometry();
}

// The tile works out its height from the width and its fonts alone, so it can be asked even while
// hidden or holding an earlier work.
int AssetGridCell::heightForWidth(int width) const
{
    // A folder is as tall as a work of the same width, so rows mixing both leave no hole.
    return qMax(folderHeight(QFontMetrics(Fonts::body(), this)), m_tile->heightForWidth(width));
}

QSize AssetGridCell::sizeHint() const
{
    // bind() stores the item before the folder button is made, so the kind alone does not prove
    // that the button exists.
    return isFolder(m_item) && m_folder ? m_folder->sizeHint() : m_tile->sizeHint();
}
