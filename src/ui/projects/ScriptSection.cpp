/*
 * Shows a project's script, its model summary and the state of its analysis, and connects the
 * buttons to pickScript, analyze, editVisual and configureModels. setProject() stores the JSON,
 * and showProject() derives a ScriptAnalysis from it and fills the widgets. showProject() ends
 * with updateEnabled(), which also runs alone when the store's busy state or the held flag
 * changes. The widgets are built once; only the phase rows are rebuilt with each new project.
 */
#include "ui/projects/ScriptSection.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/ProjectModelSummary.h"
#include "ui/projects/ScriptAnalysis.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *text(const QString &content, const QFont &font, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setFont(font);
    // Lets a long message or file name grow in height instead of forcing the card wider.
    label->setWordWrap(true);
    Tones::apply(label, tone);
    return label;
}

} // namespace

ScriptSection::ScriptSection(AppStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("scriptSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto *intro = new QVBoxLayout;
    intro->setSpacing(6);
    intro->addWidget(text(QStringLiteral("从剧本开始创作"), Fonts::weighted(Fonts::title3(), QFont::DemiBold),
                          Tone::text, this));
    intro->addWidget(text(QStringLiteral("上传文件后解析剧集，再进入分镜制作。"), Fonts::body(), Tone::muted, this));
    layout->addLayout(intro);
    layout->addWidget(buildScriptCard());
    m_models = new ProjectModelSummary(store, JSON::object(), this);
    connect(m_models, &ProjectModelSummary::editRequested, this, &ScriptSection::configureModels);
    layout->addWidget(m_models);
    layout->addWidget(buildAnalysisCard());
    // The store may be null; updateEnabled() then treats it as not busy.
    if (m_store)
        connect(m_store, &AppStore::busyChanged, this, &ScriptSection::updateEnabled);
    // m_symbol is created in buildScriptCard(), so it can be bound only after that call.
    SymbolBinding::bind(m_symbol, {QStringLiteral("doc.text"), Brand::green, 28});
    // Must come last, as it writes to widgets from both cards. It is also needed because
    // setProject() returns early for a project equal to the initial one.
    showProject();
}

// m_replace and m_choose both lead to pickScript; showProject() shows exactly one of them,
// depending on whether a script exists.
QWidget *ScriptSection::buildScriptCard()
{
    auto *card = new SurfaceCard(12, this);
    card->setObjectName(QStringLiteral("scriptCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_symbol = new QLabel(card);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_scriptTitle = text({}, Fonts::headline(), Tone::text, card);
    m_scriptTitle->setObjectName(QStringLiteral("scriptTitle"));
    m_scriptDetail = text({}, Fonts::footnote(), Tone::muted, card);
    m_scriptDetail->setObjectName(QStringLiteral("scriptDetail"));
    lines->addWidget(m_scriptTitle);
    lines->addWidget(m_scriptDetail);
    m_replace = new SecondaryButton(QStringLiteral("更换"), false, card);
    m_replace->setObjectName(QStringLiteral("replaceScript"));
    connect(m_replace, &QPushButton::clicked, this, &ScriptSection::pickScript);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    row->addWidget(m_replace, 0, Qt::AlignVCenter);
    m_choose = new ActionButton(QStringLiteral("选择剧本文件"), QStringLiteral("square.and.arrow.up"), true, card);
    m_choose->setObjectName(QStringLiteral("chooseScript"));
    connect(m_choose, &QPushButton::clicked, this, &ScriptSection::pickScript);
    card->content()->addLayout(row);
    card->content()->addWidget(m_choose);
    return card;
}

QWidget *ScriptSection::buildAnalysisCard()
{
    auto *card = new SurfaceCard(12, this);
    card->setObjectName(QStringLiteral("analysisCard"));
    card->content()->addWidget(text(QStringLiteral("03 · 解析为剧集"), Fonts::headline(), Tone::text, card));
    m_message = text({}, Fonts::body(), Tone::muted, card);
    m_message->setObjectName(QStringLiteral("analysisMessage"));
    m_count = text({}, Fonts::body(), Tone::muted, card);
    m_count->setObjectName(QStringLiteral("analysisCount"));
    m_progress = new QProgressBar(card);
    m_progress->setObjectName(QStringLiteral("analysisProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setAccessibleName(QStringLiteral("解析进度"));
    m_waiting = text(QStringLiteral("等待服务器返回剧集列表…"), Fonts::body(), Tone::muted, card);
    m_waiting->setObjectName(QStringLiteral("analysisWaiting"));
    m_phaseHost = new QWidget(card);
    m_phases = new QVBoxLayout(m_phaseHost);
    m_phases->setContentsMargins(0, 0, 0, 0);
    m_phases->setSpacing(8);
    m_analyze = new ActionButton(QStringLiteral("解析剧本"), {}, true, card);
    m_analyze->setObjectName(QStringLiteral("analyzeScript"));
    connect(m_analyze, &QPushButton::clicked, this, &ScriptSection::analyze);
    m_hint = text({}, Fonts::footnote(), Tone::muted, card);
    m_hint->setObjectName(QStringLiteral("analysisHint"));
    // A missing style is hinted at by a button carrying the hint's text, so one click leads to
    // editVisual. The other hints appear as plain text in m_hint.
    m_style = new SecondaryButton(ScriptAnalysis::hintText(ScriptAnalysis::Hint::style), false, card);
    m_style->setObjectName(QStringLiteral("setStyle"));
    connect(m_style, &QPushButton::clicked, this, &ScriptSection::editVisual);
    // The casts give the list a single element type, which the compiler cannot deduce from
    // different widget classes. The order here is the order on the card from top to bottom.
    for (QWidget *widget : {static_cast<QWidget *>(m_message), static_cast<QWidget *>(m_count),
                            static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_waiting), m_phaseHost,
                            static_cast<QWidget *>(m_analyze), static_cast<QWidget *>(m_hint)})
        card->content()->addWidget(widget);
    // Added apart from the loop for its left alignment, which keeps the button from stretching
    // across the card.
    card->content()->addWidget(m_style, 0, Qt::AlignLeft);
    return card;
}

void ScriptSection::setProject(const JSON &project)
{
    // Repeated refreshes often bring equal data; returning here avoids rebuilding the phase rows
    // for nothing.
    if (project == m_project)
        return;
    m_project = project;
    showProject();
}

void ScriptSection::showProject()
{
    const ScriptAnalysis state = ScriptAnalysis::from(m_project);
    m_scriptTitle->setText(ScriptAnalysis::scriptTitle(m_project));
    m_scriptDetail->setText(ScriptAnalysis::scriptDetail(m_project));
    m_replace->setVisible(state.hasScript);
    m_choose->setVisible(!state.hasScript);
    m_models->setProject(m_project);

    m_message->setText(state.message());
    m_count->setText(state.countLine());
    m_count->setVisible(state.total > 0);
    // Applied on every pass, so the label goes back to muted when a later project has no failed
    // episodes.
    Tones::apply(m_count, state.countIsDanger() ? Tone::danger : Tone::muted);
    const std::optional<int> progress = state.progress();
    m_progress->setVisible(progress.has_value());
    // A range of 0 to 0 would turn the bar into an endless busy indicator, hence at least 1. The
    // range is set before the value because QProgressBar ignores values outside its range; with 5
    // episodes and 3 dealt with, it shows 3 of 5.
    m_progress->setRange(0, qMax(1, state.total));
    m_progress->setValue(progress.value_or(0));
    m_waiting->setVisible(state.waitingForEpisodes());

    // The labels belong to m_phaseHost, not to the row layouts, so they are deleted one by one;
    // otherwise old rows would stay visible under the new ones. For a nested row, item is the
    // layout itself, so deleting it last frees the row.
    while (QLayoutItem *item = m_phases->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    for (const ScriptAnalysis::Phase &phase : ScriptAnalysis::phases(m_project)) {
        auto *row = new QHBoxLayout;
        auto *label = text(phase.label, Fonts::body(), Tone::muted, m_phaseHost);
        auto *value = text(phase.state, Fonts::body(), phase.failed ? Tone::danger : Tone::muted, m_phaseHost);
        value->setObjectName(QStringLiteral("phaseState"));
        label->setObjectName(QStringLiteral("phaseLabel"));
        // phaseTexts() relies on the label being first and the value second in each row.
        row->addWidget(label, 1);
        row->addWidget(value);
        m_phases->addLayout(row);
    }
    // With no reported phase the empty host is hidden, so it leaves no gap in the card.
    m_phaseHost->setVisible(m_phases->count() > 0);

    m_analyze->setVisible(state.buttonVisible());
    m_analyze->setText(state.buttonTitle());
    const ScriptAnalysis::Hint hint = state.hint();
    m_hint->setText(ScriptAnalysis::hintText(hint));
    // The style hint is excluded here because m_style shows it, so at most one of the two is
    // visible.
    m_hint->setVisible(hint == ScriptAnalysis::Hint::script || hint == ScriptAnalysis::Hint::models);
    m_style->setVisible(hint == ScriptAnalysis::Hint::style);
    updateEnabled();
}

void ScriptSection::setAnalysisHeld(bool held)
{
    if (held == m_analysisHeld)
        return;
    // setProject() leaves this flag alone, so the hold lasts until this method is called with
    // false.
    m_analysisHeld = held;
    updateEnabled();
}

QStringList ScriptSection::phaseTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_phases->count(); ++i) {
        QLayout *row = m_phases->itemAt(i)->layout();
        auto *label = qobject_cast<QLabel *>(row->itemAt(0)->widget());
        auto *value = qobject_cast<QLabel *>(row->itemAt(1)->widget());
        // Gives one entry per row, such as "角色提取|处理中", in the order shown.
        texts.append(label->text() + u'|' + value->text());
    }
    return texts;
}

void ScriptSection::updateEnabled()
{
    const bool busy = m_store && m_store->busy();
    // Derived again from m_project, so the method can run on a busy change without showProject().
    const ScriptAnalysis state = ScriptAnalysis::from(m_project);
    m_choose->setEnabled(!busy);
    // A script cannot be replaced while its analysis is running, even if the store is idle.
    m_replace->setEnabled(!busy && !state.running);
    m_analyze->setEnabled(state.buttonEnabled(busy, m_analysisHeld));
}
