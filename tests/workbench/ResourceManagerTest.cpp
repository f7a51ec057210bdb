/*
 * Tests TFormMode::ParseText, which restores the defaults on each call before applying the keys it
 * knows, so one object reused across texts never keeps an earlier text's settings.
 */
#include "workbench/ResourceManagerUnit.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(FormMode, ParseTextRestoresDefaultsThenTakesKnownKeys) {
    // Keys match in any case, booleans take True, true or 1, a value keeps any later '=', and
    // unknown keys and lines without '=' are skipped.
    struct Case {
        std::string text;
        bool canMulti, canSplit, forceFilter;
        std::string defaultWindow, sqlFilter;
    } cases[] = {
        {"", false, false, false, "B", ""},
        {"canmulti=True\r\nCANSPLIT=1\nDefaultWindow=M\nSQLFilter=Code='A=1'\nForceFilter=true", true, true,
         true, "M", "Code='A=1'"},
        {"Unknown=1\nno equals sign\nCanMulti=False", false, false, false, "B", ""},
    };
    TFormMode mode;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mode.ParseText(c.text);
        EXPECT_EQ(mode.CanMulti, c.canMulti);
        EXPECT_EQ(mode.CanSplit, c.canSplit);
        EXPECT_EQ(mode.ForceFilter, c.forceFilter);
        EXPECT_EQ(mode.DefaultWindow, c.defaultWindow);
        EXPECT_EQ(mode.SQLFilter, c.sqlFilter);
    }
}

TEST(FormMode, BadBooleanRefusedWithDefaultsLeft) {
    TFormMode mode;
    mode.ParseText("CanMulti=True\nDefaultWindow=M");
    // Neither the earlier M nor the X read before the bad boolean survives the throw.
    EXPECT_THROW(mode.ParseText("DefaultWindow=X\nCanSplit=maybe"), EConvertError);
    EXPECT_FALSE(mode.CanMulti);
    EXPECT_EQ(mode.DefaultWindow, "B");
}

} // namespace
