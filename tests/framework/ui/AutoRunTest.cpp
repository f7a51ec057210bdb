#include "framework/App.Commands.h"
#include "framework/App.Registry.h"
#include "framework/AutoRun.h"
#include "framework/ClassesEx.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Forms.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The registry store in a folder of the test's own.
class TTempConfig {
public:
    TTempConfig() {
        char pattern[] = "/tmp/qx-autorun-XXXXXX";
        dir_ = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old, hadOld_ = true;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    ~TTempConfig() {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_, old_;
    bool hadOld_ = false;
};

class AutoRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeAutoRun();
        InitializeAppCommands();
    }
    void TearDown() override {
        FinalizeAppCommands();
        FinalizeAutoRun();
        FinalizeAppEvents();
    }
    static bool SendCommand(int command) {
        TMsg msg{nullptr, WM_SYSCOMMAND, command, 0, 0};
        return TApplicationEvents::DispatchMessage(msg);
    }
    void Activate(TForm& form) {
        form.SetClientSize(200, 100); // an empty window is never activated
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        Screen().CheckActiveForm();
    }
    TTempConfig config;
};

TEST_F(AutoRunTest, AFormWithoutMarkerGetsNothing) {
    TForm form;
    Activate(form);
    EXPECT_FALSE(form.SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_FALSE(SendCommand(SC_AUTORUN));
}

TEST_F(AutoRunTest, MarkedFormGetsTheItemOnceAndTogglesTheFlag) {
    TForm form;
    TAutoRun::AddSystemMenuItem(&form, "Quorvel.Export.Main");
    TAutoRun::AddSystemMenuItem(&form, "Quorvel.Export.Main");
    int items = form.SystemMenu().ItemCount();
    Activate(form); // the watcher finds the item there already
    EXPECT_EQ(form.SystemMenu().ItemCount(), items);
    ASSERT_TRUE(form.SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_FALSE(form.SystemMenu().IsChecked(SC_AUTORUN));

    auto registry = TAppRegistry::GetRegistry();
    EXPECT_TRUE(SendCommand(SC_AUTORUN));
    EXPECT_TRUE(registry->ValueExists("Quorvel.Export.Main", "Run"));
    EXPECT_TRUE(form.SystemMenu().IsChecked(SC_AUTORUN));
    EXPECT_TRUE(SendCommand(SC_AUTORUN));
    EXPECT_FALSE(registry->ValueExists("Quorvel.Export.Main", "Run"));
    EXPECT_FALSE(form.SystemMenu().IsChecked(SC_AUTORUN));
}

TEST_F(AutoRunTest, ActivationAddsTheItemForAMarkerOfTheRightClassOnly) {
    TAppRegistry::GetRegistry()->WriteString("Reports", "", "Run");
    TForm marked;
    auto* marker = NewComponent<TIDComponent>(&marked);
    marker->SetName("AutoRun");
    marker->SetID("Reports");
    Activate(marked);
    EXPECT_TRUE(marked.SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_TRUE(marked.SystemMenu().IsChecked(SC_AUTORUN)); // the flag was on

    TForm wrong;
    NewComponent<TComponent>(&wrong)->SetName("AutoRun");
    EXPECT_THROW(TAutoRun::AddSystemMenuItem(&wrong, ""), EInvalidCast);
    // Given an ID, only the name is looked at.
    EXPECT_NO_THROW(TAutoRun::AddSystemMenuItem(&wrong, "Other"));
}

class TRecordingDispatcher : public TInterfacedObject, public ICommandDispatcher {
    QX_CLASS(TRecordingDispatcher, TInterfacedObject, ICommandDispatcher)
public:
    void ExecuteCommand(const std::string& name) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(AutoRunTest, SystemCommandsAreRegisteredUnderTheirKeys) {
    auto catalog = TAppEvents::Instance()->GetCatalog();
    for (const char* key : {"OnMessage.274.20001", "OnMessage.274.20002", "OnMessage.274.20003",
                            "OnMessage.274.20004", "OnMessage.274.20011", "OnMessage.274.20012"})
        EXPECT_TRUE(catalog->Find(key)) << key;
    EXPECT_FALSE(SendCommand(20011)); // no dispatcher: not handled
    auto* recorder = new TRecordingDispatcher();
    CommandDispatcher() = IPtr<ICommandDispatcher>(recorder);
    EXPECT_TRUE(SendCommand(20011));
    EXPECT_EQ(recorder->names, std::vector<std::string>{"Help.About"});
}

TEST(ScreenResolutionTest, DockedBarsComeOffTheSize) {
    struct {
        TRect monitor, work;
        int width, height;
        TRect want;
    } cases[] = {
        {{0, 0, 1280, 1024}, {0, 0, 1280, 984}, 800, 600, {0, 0, 800, 560}},  // task bar at the bottom
        {{0, 0, 1920, 1080}, {60, 0, 1860, 1080}, 1024, 768, {60, 0, 964, 768}}, // at the left
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 640, 480, {1920, 0, 640, 480}}, // second monitor
    };
    for (const auto& c : cases)
        EXPECT_EQ(TScreenResolution::BoundsFor(c.monitor, c.work, c.width, c.height), c.want);
}

} // namespace
