#include "framework/AppStyle.h"

#include "platform/rtl/SysUtils.h"

#include <optional>
#include <string>

namespace {

struct TSavedFormats {
    std::string shortDateFormat, currencyString;
};
std::optional<TSavedFormats> gSaved;

} // namespace

void InitializeAppStyle() {
    if (!gSaved)
        gSaved = TSavedFormats{FormatSettings.ShortDateFormat, FormatSettings.CurrencyString};
    FormatSettings.ShortDateFormat = "dd/MM/yyyy";
    FormatSettings.CurrencyString = "";
}

void FinalizeAppStyle() {
    if (!gSaved)
        return;
    FormatSettings.ShortDateFormat = gSaved->shortDateFormat;
    FormatSettings.CurrencyString = gSaved->currencyString;
    gSaved.reset();
}
