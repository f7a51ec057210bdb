#pragma once
// Reading back what a document window's logic gives: the entries of its types and the report
// parameters it builds.

#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// A type at its combo index: its name (nullptr: no type there), its entry, and the report and
// business objects the entry names.
struct TDocTypeCase {
    int index;
    const char* name;
    const char* entry;
    const char* report;
    const char* biz;
};

// Each case through the window's types and its entry by index; the named cases are all the types.
inline void ExpectDocTypes(const std::vector<TDocType>& types, std::string (*entryAt)(int),
                           const std::vector<TDocTypeCase>& cases) {
    ASSERT_EQ(types.size(),
              static_cast<size_t>(std::count_if(cases.begin(), cases.end(),
                                                [](const TDocTypeCase& c) { return c.name != nullptr; })));
    for (const TDocTypeCase& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string entry = entryAt(c.index);
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(GetSemicolonItem(entry, 0), c.report);
        EXPECT_EQ(GetSemicolonItem(entry, 1), c.biz);
        if (c.name) {
            ASSERT_LT(c.index, static_cast<int>(types.size()));
            EXPECT_STREQ(types[static_cast<size_t>(c.index)].Name, c.name);
        }
    }
}

// The parts one after the other.
inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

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

// Every state of the date frame over the range from-to: ticked, unticked, and with one end or both
// cleared; a cleared end of a ticked range is sent open.
template <class TInput, class TBuild>
void ExpectDateRangesSent(TInput in, TBuild build, TDateTime from, TDateTime to) {
    const TDateCase cases[] = {
        {true, from, to, from, to},
        {false, from, to, 0, 0},
        {false, EmptyDocDate, EmptyDocDate, 0, 0},
        {true, EmptyDocDate, to, 0, to},
        {true, from, EmptyDocDate, from, LastDocDate},
        {true, EmptyDocDate, EmptyDocDate, 0, LastDocDate},
    };
    for (const TDateCase& c : cases) {
        SCOPED_TRACE("date case " + std::to_string(&c - cases));
        in.SelectDate = c.ticked;
        in.DateFrom = c.from;
        in.DateTo = c.to;
        ExpectDatesSent(build(in), c);
    }
}

// A selector frame's choice, where the report input holds it, and the pair it is sent as.
template <class TInput> struct TFrameSent {
    TFrameChoice TInput::*choice;
    const char* all;
    const char* data;
    TFrameChoice value;
};

// Puts each frame's choice into the input: the report gets its "All..." flag true exactly when the
// frame is unticked, and the frame's text as its selection. Gives the parameters for more checks.
template <class TInput, class TBuild>
std::vector<TReportParam> ExpectFramesSent(TInput in, TBuild build,
                                           const std::vector<TFrameSent<TInput>>& frames) {
    std::vector<TFramePair> pairs;
    for (const TFrameSent<TInput>& f : frames) {
        in.*f.choice = f.value;
        pairs.push_back({f.all, f.data, !f.value.Ticked, f.value.Text.c_str()});
    }
    std::vector<TReportParam> params = build(in);
    ExpectFramePairs(params, pairs);
    return params;
}

// The stock BOM report's parameters in the V5 edition, in the order they are set; the other
// editions leave out the last.
inline const std::vector<std::string> StockBOMParamsV5 = {"SelectDate",
                                                          "DateFrom",
                                                          "DateTo",
                                                          "AllDocument",
                                                          "DocumentData",
                                                          "IncludeCancelled",
                                                          "PrintDocumentStyle",
                                                          "AllMasterItem",
                                                          "MasterItemData",
                                                          "AllMasterLocation",
                                                          "MasterLocationData",
                                                          "AllMasterProject",
                                                          "MasterProjectData",
                                                          "AllMasterStockGroup",
                                                          "MasterStockGroupData",
                                                          "AllDetailLocation",
                                                          "AllDetailProject",
                                                          "AllDetailStockGroup",
                                                          "AllDetailItem",
                                                          "AllMasterBatch"};
