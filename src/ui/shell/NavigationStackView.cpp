#include "ui/shell/NavigationStackView.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QApplication>
#include <QEvent>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

NavigationStackView::NavigationStackView(QWidget *root, PageFactory factory, QWidget *parent)
    : QWidget(parent), m_root(root), m_factory(std::move(factory)), m_header(new QWidget(this)),
      m_back(new QToolButton(m_header)), m_title(new QLabel(m_header)), m_stack(new QStackedWidget(this))
{
    m_back->setObjectName(QStringLiteral("navigationBack"));
    m_back->setAccessibleName(QStringLiteral("返回"));
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setAutoRaise(true);
    m_back->setShortcut(QKeySequence(QKeySequence::Back));
    connect(m_back, &QToolButton::clicked, this, &NavigationStackView::goBack);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_title->setFont(Fonts::headline());

    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(m_back);
    headerLayout->addWidget(m_title, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_stack, 1);
    m_stack->addWidget(m_root);
    m_root->installEventFilter(this);
    SymbolBinding::bind(m_back, {QStringLiteral("chevron.left"), Brand::text, 16});
    updateHeader();
}

void NavigationStackView::setPath(const QList<Route> &path)
{
    // What had the focus in the page being covered gets it back when the page shows again.
    QWidget *focus = QApplication::focusWidget();
    const bool focusHere = !focus || isAncestorOf(focus);
    QWidget *before = currentPage(); // removing a shown page below already shows another
    if (focus && before->isAncestorOf(focus))
        m_focus.insert(before, focus);

    // Match every route of the new path with a page of an equal route still unused, in order,
    // so equal routes at different depths keep their own pages.
    QList<QWidget *> unused = m_pages;
    QList<Route> unusedRoutes = m_path;
    QList<QWidget *> pages;
    pages.reserve(path.size());
    for (const Route &route : path) {
        const qsizetype found = unusedRoutes.indexOf(route);
        if (found >= 0) {
            pages.append(unused.takeAt(found));
            unusedRoutes.removeAt(found);
        } else {
            pages.append(nullptr);
        }
    }
    for (QWidget *page : unused) {
        m_focus.remove(page);
        m_stack->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!pages[i]) {
            pages[i] = m_factory(path[i], m_stack);
            pages[i]->installEventFilter(this); // its title shows in the header
            m_stack->addWidget(pages[i]);
        }
    }
    m_path = path;
    m_pages = pages;
    m_stack->setCurrentWidget(currentPage());
    updateHeader();
    if (focusHere && isVisible() && before != currentPage())
        restoreFocus();
}

void NavigationStackView::restoreFocus()
{
    QWidget *page = currentPage();
    const QPointer<QWidget> remembered = m_focus.take(page);
    if (remembered && page->isAncestorOf(remembered) && remembered->isVisibleTo(page) && remembered->isEnabled()) {
        remembered->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A page shown for the first time, or whose widget went away: its first stop, as Tab would.
    for (QWidget *widget = page->nextInFocusChain(); widget && widget != page; widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(page)
            && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Nothing to focus yet (the page still loads): the way back, so the focus stays here.
    if (m_back->isVisibleTo(this))
        m_back->setFocus(Qt::OtherFocusReason);
}

QWidget *NavigationStackView::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

QWidget *NavigationStackView::currentPage() const
{
    return m_pages.isEmpty() ? m_root : m_pages.last();
}

void NavigationStackView::goBack()
{
    if (m_path.isEmpty())
        return;
    QList<Route> shorter = m_path;
    shorter.removeLast();
    emit backRequested(shorter);
}

void NavigationStackView::updateHeader()
{
    const QString title = currentPage()->windowTitle();
    m_back->setVisible(!m_path.isEmpty());
    m_back->setEnabled(!m_path.isEmpty());
    m_title->setText(title);
    m_header->setVisible(!m_path.isEmpty() || !title.isEmpty());
}

bool NavigationStackView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && watched == currentPage())
        updateHeader();
    return QWidget::eventFilter(watched, event);
}
