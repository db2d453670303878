// What a screen reader's text questions on a one-line field cost, on fields of 100 to 32,767
// characters (the field's limit): the extents of the whole text (GetRangeExtents(0, -1)), of its
// last character, and the offset at a point. Each is timed three ways in the same run:
//   qt   - Qt's own reading of a line edit, asked as Qt's bridge asks it (a range: each character);
//   old  - the earlier reading: up to 2,000 sampled characters, each placed by measuring the text
//          before it and before the caret;
//   new  - the reading the application installs, asked as the gate asks it; "cold" on a text it
//          has not measured yet, "warm" asked again.
// The offset at a point is the field's own answer, the same before and now. The figures are
// milliseconds of the interface thread, the best of a few runs (one for the slow ones). Options: --sizes N,N,... (default 100,1000,4000,16000,32767), --no-old (skips the
// earlier reading, which takes seconds on long fields).
#include "ui/kit/access/AccessibleLineField.h"
#include "ui/kit/access/ReaderTextAnswers.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A search as a user may paste it: Chinese, Latin and spaces.
QString textOf(int size)
{
    const QString part = QStringLiteral("雾城导演 hello world AVATAR 第一集 ");
    QString text;
    while (text.size() < size)
        text += part;
    text.truncate(size);
    return text;
}

double millisecondsOf(const std::function<void()> &work, int runs)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

// The earlier reading of one character's place.
QRect earlierCharacterRect(QLineEdit *field, int offset)
{
    const QString shown = field->displayText();
    const int at = std::clamp(offset, 0, int(field->text().size()));
    if (at >= shown.size())
        return {};
    const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetricsF metrics(field->font());
    const qreal caretAdvance = metrics.horizontalAdvance(shown.left(field->cursorPosition()));
    const qreal x = caret.x() + metrics.horizontalAdvance(shown.left(at)) - caretAdvance;
    const QRectF rect(x, caret.y(), metrics.horizontalAdvance(shown.mid(at, 1)), caret.height());
    return QRect(field->mapToGlobal(rect.topLeft().toPoint()), rect.size().toSize());
}

// The earlier reading of a range: up to 2,000 characters of it, its ends among them.
QRect earlierRangeRect(QLineEdit *field, int start, int end)
{
    const int stride = std::max(1, (end - start) / 2000);
    QRect united;
    for (int offset = start; offset < end; offset += stride)
        united |= earlierCharacterRect(field, offset);
    return united | earlierCharacterRect(field, end - 1);
}

// Qt's bridge asks every character of the range and one past it.
QRect bridgeRangeRect(QAccessibleTextInterface *reading, int start, int end)
{
    QRect united = reading->characterRect(start);
    for (int offset = start + 1; offset <= end; ++offset)
        united |= reading->characterRect(offset);
    return united;
}

QRect gateRangeRect(QAccessibleInterface *object, int start, int end)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("bench"), QStringLiteral("/bench"),
                                                          QStringLiteral("org.a11y.atspi.Text"),
                                                          QStringLiteral("GetRangeExtents"));
    message.setArguments({start, end, 0u});
    const QVariantList answer = ReaderTextAnswers::text(object, message)->arguments();
    return {answer.value(0).toInt(), answer.value(1).toInt(), answer.value(2).toInt(), answer.value(3).toInt()};
}

QLineEdit *fieldOf(QWidget *window, int y)
{
    auto *field = new QLineEdit(window);
    field->setMaxLength(32767);
    field->setGeometry(10, y, 380, 30);
    return field;
}

void show(const char *what, double qt, double old, double cold, double warm)
{
    std::printf("  %-22s qt %10.2f   old %10.2f   new cold %8.2f   new warm %8.2f\n", what, qt, old, cold, warm);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes{100, 1000, 4000, 16000, 32767};
    bool withOld = true;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--sizes" && i + 1 < arguments.size()) {
            sizes.clear();
            for (const QString &size : arguments[++i].split(u','))
                sizes << std::clamp(size.toInt(), 1, 32767);
        } else if (arguments[i] == u"--no-old") {
            withOld = false;
        }
    }

    QWidget window;
    window.resize(400, 120);
    // Qt's own reading is made before the application's is installed, and kept for its field.
    QLineEdit *qtField = fieldOf(&window, 10);
    QAccessibleInterface *qtObject = QAccessible::queryAccessibleInterface(qtField);
    AccessibleLineField::installForAll();
    QLineEdit *field = fieldOf(&window, 50);
    QAccessibleInterface *object = QAccessible::queryAccessibleInterface(field);
    window.show();
    QCoreApplication::processEvents();

    std::printf("one-line field, milliseconds (best of runs); font %s\n", qPrintable(field->font().toString()));
    for (int size : std::as_const(sizes)) {
        const QString text = textOf(size);
        qtField->setText(text);
        field->setText(text);
        qtField->setCursorPosition(0);
        field->setCursorPosition(0);
        QCoreApplication::processEvents();
        const int last = size - 1;
        const int runs = size > 4000 ? 1 : 5;
        std::printf("%d characters\n", size);

        // A new text each cold run: the reading measures a text once.
        int variant = 0;
        const auto freshText = [&] {
            field->setText(text.left(size - 1 - (++variant % 2)) + u'x');
        };
        double cold = 1e18;
        for (int i = 0; i < runs; ++i) {
            freshText();
            cold = std::min(cold, millisecondsOf([&] { gateRangeRect(object, 0, size); }, 1));
        }
        field->setText(text);
        gateRangeRect(object, 0, size);
        const double warm = millisecondsOf([&] { gateRangeRect(object, 0, size); }, runs);
        const double qt = millisecondsOf([&] { bridgeRangeRect(qtObject->textInterface(), 0, size); }, runs);
        const double old = withOld ? millisecondsOf([&] { earlierRangeRect(field, 0, size); }, runs) : -1;
        show("range (0, -1)", qt, old, cold, warm);

        cold = 1e18;
        for (int i = 0; i < runs; ++i) {
            freshText();
            cold = std::min(cold, millisecondsOf([&] { object->textInterface()->characterRect(last - 1); }, 1));
        }
        field->setText(text);
        object->textInterface()->characterRect(last);
        const double warmCharacter = millisecondsOf([&] { object->textInterface()->characterRect(last); }, runs);
        const double qtCharacter = millisecondsOf([&] { qtObject->textInterface()->characterRect(last); }, runs);
        const double oldCharacter = millisecondsOf([&] { earlierCharacterRect(field, last); }, runs);
        show("last character", qtCharacter, oldCharacter, cold, warmCharacter);

        const QPoint point = object->textInterface()->characterRect(last).center();
        const QPoint qtPoint = qtObject->textInterface()->characterRect(last).center();
        const double qtOffset = millisecondsOf([&] { qtObject->textInterface()->offsetAtPoint(qtPoint); }, runs);
        const double offset = millisecondsOf([&] { object->textInterface()->offsetAtPoint(point); }, runs);
        show("offset at a point", qtOffset, offset, offset, offset);

        const QRect before = withOld ? earlierRangeRect(field, 0, size) : QRect();
        const QRect now = gateRangeRect(object, 0, size);
        std::printf("  range now x %d width %d; earlier x %d width %d\n", now.x(), now.width(), before.x(),
                    before.width());
    }
    return 0;
}
