// Every dialog in every language of the program: no component left without its text, no button
// text wider than its button.
#include "TranslationCheck.h"
#include "foundation/ULanguage.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "ui/dialogs/FCallbackFormLink.h"
#include "ui/dialogs/FMessageForm.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// For each of the four language files, builds all four dialog forms and shows them. It checks that
// each has a window title, that no component text is blank, and that no button is narrower than
// its text needs. It also checks that four strings used by the show routines are present.
TEST(DialogLanguages, NoTranslatedComponentIsBlank) {
    for (const char* code : {"de", "en", "fr", "nl"}) {
        // A fresh instance for each language, so no text carries over from the language tested
        // before.
        delete TLanguage::Instance();
        // The code fills %1, so "de" loads resources/trekora.de.res under the source directory.
        TLanguage::Instance()->Init(QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(code));
        std::vector<std::unique_ptr<QDialog>> forms;
        forms.push_back(std::make_unique<TFormCallBack>());
        forms.push_back(std::make_unique<TFormCallbackTripleButton>());
        forms.push_back(std::make_unique<TFormLinkedCallback>());
        forms.push_back(std::make_unique<TMessageForm>());
        for (const auto& form : forms) {
            const std::string where = std::string(code) + " " + form->objectName().toStdString();
            // Layouts take effect once the form is shown, so the button widths are measured only
            // after this call.
            form->show();
            EXPECT_FALSE(form->windowTitle().isEmpty()) << where;
            ExpectNoBlankTexts(*form, where);
            // The size hint width is what the text needs; a button narrower than that clips its
            // caption.
            for (const QPushButton* button : form->findChildren<QPushButton*>())
                EXPECT_LE(button->sizeHint().width(), button->width())
                    << where << " " << button->objectName().toStdString() << " clips its text";
        }
        // These keys are read by the show routines, not by any form component, so the blank-text
        // check above does not cover them.
        for (const char* key : {"String_Callback_Button_Yes", "String_Callback_Button_No", "String_Newest_Maps_Title",
                                "String_Newest_Maps_Accept_Privacy_Policy"})
            EXPECT_FALSE(TLanguage::Instance()->GetStrRes(key).isEmpty()) << code << " " << key;
    }
    // Leaves no language instance behind for later tests.
    delete TLanguage::Instance();
}

} // namespace
