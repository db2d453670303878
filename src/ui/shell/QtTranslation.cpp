#include "ui/shell/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QtTranslation::QtTranslation(QObject *parent) : QObject(parent), m_translator(new QTranslator(this))
{
    // "qt" is the catalogue that gathers the translations of every Qt module installed.
    m_loaded = m_translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_loaded)
        QCoreApplication::installTranslator(m_translator);
}

QtTranslation::~QtTranslation()
{
    if (m_loaded)
        QCoreApplication::removeTranslator(m_translator);
}
