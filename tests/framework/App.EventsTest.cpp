#include "framework/App.Events.h"

#include "platform/ui/AppEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records which key it was run under and answers a fixed result.
class TRecordingCommand : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TRecordingCommand, TInterfacedObject, IAppCommand)
public:
    TRecordingCommand(std::vector<std::string>* log, std::string name, bool result)
        : log_(log), name_(std::move(name)), result_(result) {}
    bool Execute() override {
        log_->push_back(name_);
        return result_;
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
    bool result_;
};

class AppEventsTest : public ::testing::Test {
protected:
    void TearDown() override { FinalizeAppEvents(); }
    IPtr<IAppCommand> Command(const std::string& key, bool result = true) {
        auto cmd = MakeAs<IAppCommand, TRecordingCommand>(&log, key, result);
        TAppEvents::RegisterKey(cmd, key);
        return cmd;
    }
    std::vector<std::string> log;
};

TEST_F(AppEventsTest, MessagesBecomeKeys) {
    for (const char* key : {"OnMessage.256.Ctrl.65", "OnMessage.256.Ctrl.Alt.70", "OnMessage.256.13",
                            "OnMessage.256.27", "OnMessage.256.144", "OnMessage.274.20011", "OnMessage.256.65"})
        Command(key);
    struct Case {
        TMsg msg;
        std::vector<std::string> ran;
        bool handled;
    } cases[] = {
        {{nullptr, WM_KEYDOWN, 'A', 0, KS_CONTROL}, {"OnMessage.256.Ctrl.65"}, true},
        {{nullptr, WM_KEYDOWN, 'F', KF_ALTCONTEXT, KS_CONTROL | KS_ALT}, {"OnMessage.256.Ctrl.Alt.70"}, true},
        {{nullptr, WM_KEYDOWN, 13, 0, 0}, {"OnMessage.256.13"}, true},
        {{nullptr, WM_KEYDOWN, 27, 0, KS_SHIFT}, {"OnMessage.256.27"}, true},
        {{nullptr, WM_KEYDOWN, 144, 0, 0}, {"OnMessage.256.144"}, true},
        {{nullptr, WM_SYSCOMMAND, 20011, 0, 0}, {"OnMessage.274.20011"}, true},
        // A printable key without Ctrl is left to the control, even with a command under its key.
        {{nullptr, WM_KEYDOWN, 'A', 0, 0}, {}, false},
        {{nullptr, WM_KEYDOWN, ' ', 0, 0}, {}, false},
        // Alt alone is a system key, not looked at.
        {{nullptr, WM_KEYDOWN, 'F', KF_ALTCONTEXT, KS_ALT}, {}, false},
        // A system key is not looked at, printable or not (Alt+Enter, Alt+Escape).
        {{nullptr, WM_SYSKEYDOWN, 13, KF_ALTCONTEXT, KS_ALT}, {}, false},
        {{nullptr, WM_SYSKEYDOWN, 27, KF_ALTCONTEXT, KS_ALT | KS_SHIFT}, {}, false},
        // Nothing registered under the key.
        {{nullptr, WM_KEYDOWN, 40, 0, 0}, {}, false},
        {{nullptr, WM_USER, 13, 0, 0}, {}, false},
    };
    TAppEvents::Instance(); // the component hears messages from now on
    for (auto& c : cases) {
        log.clear();
        EXPECT_EQ(TApplicationEvents::DispatchMessage(c.msg), c.handled) << c.msg.WParam;
        EXPECT_EQ(log, c.ran) << c.msg.WParam;
    }
}

TEST_F(AppEventsTest, ResultDecidesWhetherTheMessageIsSwallowed) {
    Command("OnMessage.256.13", false);
    TMsg enter{nullptr, WM_KEYDOWN, 13, 0, 0};
    EXPECT_FALSE(TApplicationEvents::DispatchMessage(enter));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AppEventsTest, RegistrationRulesComeFromTheCatalog) {
    auto cmd = Command("OnMessage.256.13");
    try {
        Command("onmessage.256.13");
        FAIL() << "duplicate accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "interface onmessage.256.13 already registered.");
    }
    EXPECT_THROW(Command(""), Exception);
    TAppEvents::Register(MakeAs<IAppCommand, TRecordingCommand>(&log, "hint", true), "OnHint");
    TAppEvents::Register(MakeAs<IAppCommand, TRecordingCommand>(&log, "numlock", true), "OnMessage.%d.%d", 256, 144);
    EXPECT_TRUE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.144"));

    // Unregistering something never registered changes nothing; after unregistering, the key is free.
    TAppEvents::Unregister(MakeAs<IAppCommand, TRecordingCommand>(&log, "other", true));
    EXPECT_TRUE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.13"));
    TAppEvents::Unregister(cmd);
    EXPECT_FALSE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.13"));
    TAppEvents::RegisterKey(cmd, "OnMessage.256.13");
    EXPECT_TRUE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.13"));
}

TEST_F(AppEventsTest, HintRunsTheHintCommandAndIgnoresItsResult) {
    TAppEvents::Instance();
    TApplicationEvents::DispatchHint(); // nothing registered: nothing happens
    EXPECT_TRUE(log.empty());
    Command("OnHint", false);
    TApplicationEvents::DispatchHint();
    EXPECT_EQ(log, std::vector<std::string>{"OnHint"});
}

// Something registered under a key that is not a command is refused when the key comes.
class TNotACommand : public TInterfacedObject {
    QX_CLASS(TNotACommand, TInterfacedObject)
};

TEST_F(AppEventsTest, AnEntryThatIsNoCommandRaisesTheCastError) {
    TAppEvents::Instance()->GetCatalog()->Add("OnMessage.256.13", MakeAs<IInterface, TNotACommand>());
    TMsg enter{nullptr, WM_KEYDOWN, 13, 0, 0};
    EXPECT_THROW(TApplicationEvents::DispatchMessage(enter), EIntfCastError);
}

} // namespace
