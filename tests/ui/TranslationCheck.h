#pragma once
// The no-blank check of translated forms and frames, for every language file of this tree.
#include "foundation/ULanguage.h"
#include "foundation/widgets/UTranslateComponent.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>
#include <string>

// The language codes of the program's language files.
inline constexpr const char* ProgramLanguages[] = {"de", "en", "fr", "nl"};

// Makes the tree's language file of Code the program's language table.
inline void LoadProgramLanguage(const char* Code) {
    delete TLanguage::Instance();
    ASSERT_TRUE(TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(Code)));
    TLanguage::Instance()->SetLanguageID(QLatin1String(Code));
}

// Every translated component under Root has a text: labels, buttons, the root's actions and the
// captions without a widget (TTranslatedCaption: navigation-bar groups and links, grid columns).
// Qt's own internal children ("qt_…", such as a menu bar's extension button) are not translated.
inline void ExpectNoBlankTexts(const QObject& Root, const std::string& Where) {
    const auto internal = [](const QObject* Object) { return Object->objectName().startsWith(QLatin1String("qt_")); };
    for (const QLabel* label : Root.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().isEmpty()) << Where << " " << label->objectName().toStdString();
    for (const QAction* action : Root.findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(action->text().isEmpty()) << Where << " " << action->objectName().toStdString();
    for (const QAbstractButton* button : Root.findChildren<QAbstractButton*>())
        EXPECT_TRUE(internal(button) || !button->text().isEmpty())
            << Where << " " << button->objectName().toStdString();
    for (const TTranslatedCaption* caption : Root.findChildren<TTranslatedCaption*>())
        EXPECT_FALSE(caption->Caption().isEmpty()) << Where << " " << caption->objectName().toStdString();
}
