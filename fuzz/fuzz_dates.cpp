// Date and time texts: any text parses or is refused without fault under day-first, month-first and
// year-first settings; what parses is a valid serial that writes and reads back to the same day.
#include "platform/rtl/DateUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* order : {"dd/MM/yyyy", "M/d/yyyy", "yyyy/mm/dd"}) {
        TFormatSettings fs;
        fs.ShortDateFormat = order;
        TDateTime value;
        if (TryStrToDateTime(text, value, fs)) {
            if (!std::isfinite(value) || value < MinDateTime || value > MaxDateTime + 1)
                std::abort();
            (void)FormatDateTime("dddd dd mmmm yyyy hh:nn:ss.zzz am/pm", value, fs);
        }
        if (TryStrToDate(text, value, fs)) {
            TDateTime again;
            if (!TryStrToDate(DateToStr(value, fs), again, fs) || again != value)
                std::abort();
        }
        (void)TryStrToTime(text, value, fs);
    }
    return 0;
}
