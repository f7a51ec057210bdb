#pragma once
// Reading back the report parameters a window's logic builds.

#include "platform/rtl/DateUtils.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

inline std::vector<std::string> Names(const std::vector<TReportParam>& params) {
    std::vector<std::string> names;
    for (const auto& p : params)
        names.push_back(p.Name);
    return names;
}

// The parameter of the name, or nullptr.
inline const TReportParam* Find(const std::vector<TReportParam>& params, const std::string& name) {
    auto it =
        std::find_if(params.begin(), params.end(), [&](const TReportParam& p) { return p.Name == name; });
    return it == params.end() ? nullptr : &*it;
}

// The parameter of the name; a missing one fails the test instead of being read through a null.
inline const TReportParam& Param(const std::vector<TReportParam>& params, const std::string& name) {
    if (const TReportParam* p = Find(params, name))
        return *p;
    throw std::runtime_error("no parameter " + name);
}

// A selector frame's pair: its "All..." flag and the selection it sends.
struct TFramePair {
    const char* all;
    const char* data;
    bool allValue;
    const char* text;
};

inline void ExpectFramePairs(const std::vector<TReportParam>& params, const std::vector<TFramePair>& pairs) {
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.all);
        const TReportParam* all = Find(params, c.all);
        const TReportParam* data = Find(params, c.data);
        ASSERT_TRUE(all && data);
        EXPECT_EQ(all->Kind, TParamKind::AsBoolean);
        EXPECT_EQ(all->Value.AsBoolean(), c.allValue);
        EXPECT_EQ(data->Kind, TParamKind::AsBlob);
        EXPECT_EQ(VarToStr(data->Value), c.text);
    }
}

// A date frame's state and the range the report must be sent for it.
struct TDateCase {
    bool ticked;
    TDateTime from, to, sentFrom, sentTo;
};

inline void ExpectDatesSent(const std::vector<TReportParam>& params, const TDateCase& c) {
    EXPECT_EQ(Param(params, "SelectDate").Value.AsBoolean(), c.ticked);
    EXPECT_EQ(Param(params, "DateFrom").Kind, TParamKind::AsDate);
    EXPECT_DOUBLE_EQ(Param(params, "DateFrom").Value.AsDateTime(), c.sentFrom);
    EXPECT_DOUBLE_EQ(Param(params, "DateTo").Value.AsDateTime(), c.sentTo);
}
