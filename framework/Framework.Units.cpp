/*
 * Runs every framework unit's initialisation and finalisation from one table: table order going
 * up, reverse order going down. gInitialized counts the finished initialisations so that a failure
 * can undo just those. gActive records a completed start-up that a shutdown will undo. An entry
 * with a null function is skipped for that step but keeps its place in the order.
 */
#include "framework/Framework.Units.h"

#include "framework/App.Commands.h"
#include "framework/App.Events.h"
#include "framework/App.Session.h"
#include "framework/AppStyle.h"
#include "framework/Classes.Factory.h"
#include "framework/AutoRun.h"
#include "framework/ClassesEx.h"
#include "framework/DB.Manager.h"
#include "framework/DB.ServerManager.h"
#include "framework/DB.ServerProperties.h"
#include "framework/FTP.Transfer.h"
#include "framework/FWCommon.h"
#include "framework/Form.Visitor.h"
#include "framework/GraphicTester.h"
#include "framework/Metadata.h"
#include "framework/Patterns.VCL.h"
#include "framework/Patterns.h"
#include "framework/VirtualKey.DevEx.h"
#include "framework/VirtualKey.FastReport.h"
#include "framework/VirtualKey.My.h"
#include "framework/VirtualKey.SynEdit.h"
#include "framework/VirtualKey.VCL.h"
#include "framework/VirtualKey.h"
#include "framework/SQL.Builder.h"
#include "framework/SystemEx.h"

#include <cstddef>
#include <iterator>

namespace {

// One table row: a unit's name and its two functions, either of which may be null.
struct TUnitEntry {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

// In dependency order: a unit stands below every unit it uses. One line per unit.
const TUnitEntry kUnits[] = {
    {"SystemEx", InitializeSystemEx, FinalizeSystemEx},
    {"FWCommon", InitializeFWCommon, FinalizeFWCommon},
    {"AppStyle", InitializeAppStyle, FinalizeAppStyle},
    {"ClassesEx", InitializeClassesEx, FinalizeClassesEx},
    {"Patterns", InitializePatterns, FinalizePatterns},
    {"Classes.Factory", InitializeClassesFactory, FinalizeClassesFactory},
    {"Patterns.VCL", InitializePatternsVCL, nullptr},
    {"Form.Visitor", InitializeFormVisitor, nullptr},
    // Made by the first registration; released after every unit that registers commands.
    {"App.Events", nullptr, FinalizeAppEvents},
    {"VirtualKey", InitializeVirtualKey, FinalizeVirtualKey},
    {"VirtualKey.VCL", InitializeVirtualKeyVCL, nullptr},
    {"VirtualKey.DevEx", InitializeVirtualKeyDevEx, nullptr},
    {"VirtualKey.FastReport", InitializeVirtualKeyFastReport, nullptr},
    {"VirtualKey.SynEdit", InitializeVirtualKeySynEdit, nullptr},
    {"VirtualKey.My", InitializeVirtualKeyMy, nullptr},
    {"AutoRun", InitializeAutoRun, FinalizeAutoRun},
    {"App.Commands", InitializeAppCommands, FinalizeAppCommands},
    {"Metadata", InitializeMetadata, FinalizeMetadata},
    {"App.Session", InitializeAppSession, FinalizeAppSession},
    {"GraphicTester", InitializeGraphicTester, FinalizeGraphicTester},
    {"SQL.Builder", InitializeSQLBuilder, FinalizeSQLBuilder},
    {"FTP.Transfer", InitializeFTPTransfer, FinalizeFTPTransfer},
    {"DB.ServerManager", nullptr, FinalizeDBServerManager},
    {"DB.ServerProperties", InitializeDBServerProperties, nullptr},
    {"DB.Manager", InitializeDBManager, FinalizeDBManager},
};

// How many entries of kUnits have been initialised.
std::size_t gInitialized = 0;
// Set only after every initialisation has succeeded, so after a failed start-up the next call
// starts over from the first unit.
bool gActive = false;

// Finalises the first count entries, last first. For example, a count of 3 calls FinalizeAppStyle,
// then FinalizeFWCommon, then FinalizeSystemEx.
void FinalizeFirst(std::size_t count) {
    while (count > 0) {
        --count;
        if (kUnits[count].Finalize)
            kUnits[count].Finalize();
    }
}

} // namespace

void InitializeFrameworkUnits() {
    if (gActive)
        return;
    gInitialized = 0;
    try {
        for (const TUnitEntry& unit : kUnits) {
            if (unit.Initialize)
                unit.Initialize();
            // Counted only after the unit returns, so a unit that raises is not finalised itself.
            ++gInitialized;
        }
    } catch (...) {
        // For example, if AppStyle raises, gInitialized is 2 and only FWCommon and SystemEx are
        // finalised, in that order.
        FinalizeFirst(gInitialized);
        gInitialized = 0;
        throw;
    }
    gActive = true;
}

void FinalizeFrameworkUnits() {
    if (!gActive)
        return;
    gActive = false;
    // gActive means every entry was initialised, so the whole table is finalised. gActive is
    // cleared first, so a nested or repeated call returns at once.
    FinalizeFirst(std::size(kUnits));
    gInitialized = 0;
}

bool FrameworkUnitsInitialized() {
    return gActive;
}
