// Every field a user types into, as the main window shows it with the program's skin: the settings
// pages in its client area, and the GPX manager there with the dialogs it opens. Each field shows
// where it is: a frame that stands out from what is around it, a base of its own and text in the
// normal colour.
#include "SettingsPagesFixture.h"
#include "app/settings/UNetworkSettingsPresenter.h"
#include "app/settings/USettingsPresenter.h"
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "app/settings/frmSettingsView.h"
#include "app/settings/frmShopSettingsView.h"
#include "foundation/UInternetInterface.h"
#include "foundation/USystemRoutines.h"
#include "gpx/frame/FChangeFilename.h"
#include "gpx/frame/FInstallGeocacheImages.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UPowerEvents.h"
#include "platform/UUiBridge.h"
#include "support/FakeSleepNotices.h"
#include "tools/gpx/UFolderGpxDevice.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/window/FMainView.h"
#include "ui/window/UMainWindowParts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

namespace {

// The fields of Root a user can type into, by objectName.
std::map<QString, QWidget*> TypingFields(QWidget& Root) {
    std::map<QString, QWidget*> fields;
    for (QWidget* widget : Root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&Root))
            continue;
        bool typing = false;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            // A spin box's or a combo box's own editor is that box's field.
            typing = !edit->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) &&
                     !qobject_cast<QComboBox*>(edit->parentWidget());
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            typing = !spin->isReadOnly();
        else if (auto* text = qobject_cast<QTextEdit*>(widget))
            typing = !text->isReadOnly();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            typing = !plain->isReadOnly();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            typing = combo->isEditable();
        if (typing)
            fields[widget->objectName()] = widget;
    }
    return fields;
}

QStringList Names(const std::map<QString, QWidget*>& Fields) {
    QStringList names;
    for (const auto& [name, field] : Fields)
        names << name;
    return names;
}

// What keeps the field from showing where to type, as its window paints it; empty when nothing does.
QStringList Hiding(QWidget& Field) {
    QStringList faults;
    QWidget* window = Field.window();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect field(Field.mapTo(window, QPoint(0, 0)), Field.size());

    // A frame: on every side, the outermost two lines of the field mostly differ from what lies two
    // pixels outside it.
    struct TSide {
        const char* Name;
        QPoint Start, Step, Out;
        int Length;
    };
    const TSide sides[] = {{"top", field.topLeft(), {1, 0}, {0, -1}, field.width()},
                           {"bottom", field.bottomLeft(), {1, 0}, {0, 1}, field.width()},
                           {"left", field.topLeft(), {0, 1}, {-1, 0}, field.height()},
                           {"right", field.topRight(), {0, 1}, {1, 0}, field.height()}};
    for (const TSide& side : sides) {
        bool framed = false;
        for (const int inset : {0, 1}) {
            int compared = 0, differing = 0;
            for (int i = 0; i < side.Length; ++i) {
                const QPoint at = side.Start + side.Step * i - side.Out * inset;
                const QPoint outside = side.Start + side.Step * i + side.Out * 2;
                if (!shot.rect().contains(outside))
                    continue;
                ++compared;
                differing += shot.pixel(at) != shot.pixel(outside) ? 1 : 0;
            }
            framed = framed || compared == 0 || differing * 2 > compared;
        }
        if (!framed)
            faults << QStringLiteral("no frame at the %1").arg(QLatin1String(side.Name));
    }

    // A base of its own: opaque, and what most of the inside shows.
    const QPalette::ColorGroup group =
        !Field.isEnabled() ? QPalette::Disabled : (Field.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    const QColor base = Field.palette().color(group, QPalette::Base);
    if (base.alpha() != 255) {
        faults << QStringLiteral("a see-through base");
    } else {
        const QRect inside = field.adjusted(3, 3, -3, -3);
        int painted = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                painted += shot.pixel(x, y) == base.rgb() ? 1 : 0;
        if (painted * 2 <= inside.width() * inside.height())
            faults << QStringLiteral("the inside is not its base %1").arg(base.name());
    }

    // Text in the colour the toolkit gives such a field (a spin box's is its editor's).
    QWidget* writer = &Field;
    if (qobject_cast<QAbstractSpinBox*>(&Field) || qobject_cast<QComboBox*>(&Field))
        if (auto* editor = Field.findChild<QLineEdit*>())
            writer = editor;
    const QColor text = writer->palette().color(group, QPalette::Text);
    const QColor normal = QApplication::palette(writer).color(group, QPalette::Text);
    if (text != normal)
        faults << QStringLiteral("text in %1 instead of %2").arg(text.name(), normal.name());
    return faults;
}

void ExpectEveryFieldShows(const std::map<QString, QWidget*>& Fields, const char* Where) {
    for (const auto& [name, field] : Fields)
        EXPECT_EQ(Hiding(*field), QStringList()) << Where << ": " << name.toStdString();
}

QByteArray SkinSheet() {
    QFile file(QStringLiteral(TREKORA_SOURCE_DIR "/resources/RoutixSkin.skinres"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SkinnedFields : public SettingsPagesTest {
protected:
    void SetUp() override {
        SettingsPagesTest::SetUp();
        RegisterCustomNavBarViews();
        const QByteArray skin = SkinSheet();
        ASSERT_FALSE(skin.isEmpty());
        Program.write(QStringLiteral("RoutixSkin.skinres"), skin);
        TFormMainOptions options;
        options.MakeGrids = [](const TMainWindowParts& Parts) { return CreateMainWindowGrids(Parts); };
        options.MakeActions = [](const TMainWindowParts& Parts) { return CreateMainWindowActions(Parts); };
        options.PowerEvents = std::make_unique<TPowerEvents>(std::make_unique<TFakeSleepNotices>(Bus));
        options.ProgramFolder = Program.path();
        options.GraphicsFolder = GetGraphicsDirectory();
        Window = std::make_unique<TFormMain>(std::move(options));
        ASSERT_TRUE(Window->SkinLoaded());
        // The offscreen screen is smaller than the window's minimum.
        Window->setWindowState(Qt::WindowNoState);
        Window->resize(1024, 800);
        Window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        Window.reset();
        UnregisterCustomNavBarViews();
        SettingsPagesTest::TearDown();
    }

    TempFolder Program;
    std::shared_ptr<TFakeSleepNotices::TState> Bus = std::make_shared<TFakeSleepNotices::TState>();
    std::unique_ptr<TFormMain> Window;
};

} // namespace

TEST_F(SkinnedFields, EveryFieldOfTheSettingsPagesShowsWhereToType) {
    // Every field in use: the proxy with a user of its own for each protocol, the shop's login.
    TInternetSettings proxy = Settings->InternetSettings();
    proxy.UseProxyServer = true;
    proxy.InheritProxySettings = false;
    proxy.HTTPProxyServer = QStringLiteral("proxy.example.net");
    proxy.HTTPProxyUserName = QStringLiteral("walker");
    proxy.SSLProxyServer = QStringLiteral("secure.example.net");
    proxy.SSLProxyUserName = QStringLiteral("hiker");
    Settings->SetInternetSettings(proxy);
    Settings->SetShopAutoLogin(true);

    struct TPage {
        const char* Name;
        void (TFormMain::*Display)();
        std::function<std::shared_ptr<IPresenter>()> Make;
        std::function<QWidget*(IPresenter&)> Page;
        QStringList Fields;
    };
    const TPage pages[] = {
        {"general",
         &TFormMain::DisplaySettings,
         [this] { return std::make_shared<TSettingsPresenter>(*Settings, &Subject); },
         [](IPresenter& P) -> QWidget* { return static_cast<TSettingsPresenter&>(P).Frame(); },
         {"EditDownloadDir"}},
        {"network",
         &TFormMain::DisplayNetworkSettings,
         [this] { return std::make_shared<TNetworkSettingsPresenter>(*Settings, &Subject); },
         [](IPresenter& P) -> QWidget* { return static_cast<TNetworkSettingsPresenter&>(P).Frame(); },
         {"EditHttpProxyPasswort", "EditHttpProxyServer", "EditHttpProxyUsername", "EditSSLProxyPasswort",
          "EditSSLProxyServer", "EditSSLProxyUsername", "SpinEditHttpProxyPort", "SpinEditSSLProxyPort"}},
        {"shop",
         &TFormMain::DisplayShopSettings,
         [this] { return std::make_shared<TShopSettingsPresenter>(*Settings, &Subject, TURLOpener{}); },
         [](IPresenter& P) -> QWidget* { return static_cast<TShopSettingsPresenter&>(P).Frame(); },
         {"EditEmail", "EditPassword"}},
    };
    // The search box on its banner picture alone keeps its see-through look.
    Window->cxTextEditSearch->ensurePolished();
    EXPECT_EQ(Window->cxTextEditSearch->palette().color(QPalette::Base).alpha(), 0);
    for (const TPage& p : pages) {
        (Window.get()->*p.Display)();
        const std::shared_ptr<IPresenter> presenter = p.Make();
        presenter->Show(Window->GetClientArea());
        QWidget* page = p.Page(*presenter);
        ASSERT_NE(page, nullptr) << p.Name;
        page->resize(Window->GetClientArea()->size());
        QCoreApplication::processEvents();
        const std::map<QString, QWidget*> fields = TypingFields(*page);
        EXPECT_EQ(Names(fields), p.Fields) << p.Name;
        ExpectEveryFieldShows(fields, p.Name);
        presenter->ExitView(true);
        RunDeferredDeletes();
    }
}

// The manager's dialogs belong to the manager, which sits in the window's client area.
TEST_F(SkinnedFields, TheGpxManagersDialogsShowWhereToType) {
    TFolderGpxDevice device;
    device.Connected = false;
    Window->DisplayGPXManager();
    // The frame goes before the device it reads.
    const auto owned =
        std::make_unique<TFrameGpxManager>(device, *Settings, TInternetServices{}, nullptr, Window->GetClientArea());
    TFrameGpxManager* frame = owned.get();
    frame->resize(Window->GetClientArea()->size());
    frame->show();
    const QString pc = frame->GpxManager().GetPCImportFolder();
    ASSERT_TRUE(QDir().mkpath(pc));
    {
        QFile file(pc + "walk.gpx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<gpx><trk><name>Walk</name><trkseg><trkpt lat=\"47.1\" lon=\"11\"/><trkpt lat=\"47.2\" "
                   "lon=\"11\"/></trkseg></trk></gpx>");
    }
    frame->Initialize();
    ASSERT_TRUE(UiBridge::waitFor([frame] { return !frame->Listing(); }, TestPatience));
    ASSERT_EQ(frame->Model().FileRows().size(), 1u);
    TGpxTreeRow* file = frame->Model().FileRows()[0].get();
    // The file opened and its track clicked, as a user edits a track.
    frame->VTGpxFiles->expand(frame->IndexOf(file));
    ASSERT_TRUE(UiBridge::waitFor([file] { return file->File->WayPointsLoaded(); }, TestPatience));
    const QRect track = frame->VTGpxFiles->visualRect(frame->IndexOf(file->Children[0].get()));
    QTest::mouseClick(frame->VTGpxFiles->viewport(), Qt::LeftButton, {}, track.center());
    ASSERT_TRUE(frame->ButtonEdit->isEnabled());

    const auto check = [](const QStringList& Expected) {
        return [Expected](QDialog& Dialog) {
            const std::map<QString, QWidget*> fields = TypingFields(Dialog);
            EXPECT_EQ(Names(fields), Expected) << Dialog.objectName().toStdString();
            ExpectEveryFieldShows(fields, qPrintable(Dialog.objectName()));
            Dialog.done(QDialog::Rejected);
        };
    };
    Runner.Expect("FormEditGpx", check({"EditName", "MemoDescription"}));
    QTest::mouseClick(frame->ButtonEdit, Qt::LeftButton);
    // The transfers open these two with the manager as their owner.
    Runner.Expect("FormChangeFilename", check({"EditFilename"}));
    TFormChangeFilename rename(frame);
    rename.SetPath(pc);
    rename.SetFilename(QStringLiteral("walk.gpx"));
    RunModal(rename);
    Runner.Expect("FormInstallGeocacheImages", check({"SpinEditImageCount"}));
    TFormInstallGeocacheImages images(frame);
    RunModal(images);
    EXPECT_EQ(Runner.Shown(), QStringList({"FormEditGpx", "FormChangeFilename", "FormInstallGeocacheImages"}));
    QDir(pc).removeRecursively();
}
