/*
 * Test fixture for the dialog tests. Before each test it replaces the TLanguage singleton with one
 * loaded from a small resource table written into a temporary folder, and after each test it
 * deletes it again. Each test therefore sees known texts that reveal which table entry a dialog
 * used. The fixture also holds the scripted modal runner that tests feed with the dialogs they
 * expect. Its opener records every URL it is handed and reports success.
 */
#pragma once
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

// A language table of telling texts, the scripted modal runner, and no opener of links.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current instance is deleted first so that the following Instance() call starts from
        // an empty table instead of one left over from an earlier test.
        delete TLanguage::Instance();
        // Each entry is a key, a tab and the text, one entry per line. The last entry holds a
        // backslash and an n, and the consent tests expect a real line break in its place.
        TLanguage::Instance()->Init(FDir.write("t.res", "String_Callback_Button_Yes\tDefault Yes\n"
                                                        "String_Callback_Button_No\tDefault No\n"
                                                        "String_Newest_Maps_Title\tNewest maps\n"
                                                        "String_Newest_Maps_Accept_Privacy_Policy\tAccept it first\n"
                                                        "FormCallBack\tQuestion caption\n"
                                                        "FormCallBack_cxLabelHeading\tQuestion heading\n"
                                                        "FormCallBack_btnYes\tForm Yes\n"
                                                        "FormCallBack_btnNo\tForm No\n"
                                                        "FormCallbackTripleButton_btnYes\tTriple Yes\n"
                                                        "FormCallbackTripleButton_btnNo\tTriple No\n"
                                                        "FormCallbackTripleButton_ButtonCancel\tTriple Cancel\n"
                                                        "FormLinkedCallback_LabelLink\tForm link\n"
                                                        "MessageForm\tMessage caption\n"
                                                        "MessageForm_cxLabelHeading\tMessage heading\n"
                                                        "MessageForm_cxButtonOK\tOK\n"
                                                        "String_Not_Opened_Heading\tNot opened\n"
                                                        "String_Not_Opened_Text\tNothing opened this:\\n%s\n"));
    }
    // Deleting the instance here keeps this table from leaking into later tests or other suites.
    void TearDown() override { delete TLanguage::Instance(); }

    TempFolder FDir;
    TScriptedModalRunner Runner;
    // What the dialogs handed Opener, which opens nothing.
    QList<QUrl> Opened;
    // It always returns true, so every URL counts as opened. Tests that need a refusal use their
    // own opener.
    const TURLOpener Opener = [this](const QUrl& url) {
        Opened << url;
        return true;
    };
};
