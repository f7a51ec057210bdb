#pragma once
// The lookup form: never shown, it holds the grid views through which the selector frames' lookup
// combos and the record selector dialog show the lookup lists of dmSQL.

#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"

#include <string>

class TSqlComLookup : public TForm {
    QX_CLASS(TSqlComLookup, TForm)
public:
    // Needs dmSQL; raises an error when it does not exist yet.
    explicit TSqlComLookup(TComponent* owner = nullptr);
    ~TSqlComLookup() override;

    // By name ("gvAgent"), without regard to case; null when there is none.
    TGridTableView* FindView(const std::string& name) const;

    // The footer of the columns that show the search text: the text typed into the sender, in bold
    // blue. It holds nothing of this form, so columns copied elsewhere may keep it.
    static void gvGLAccountDescriptionCustomDrawFooterCell(TGridTableView& sender, TGridFooterDraw& cell);

    TGridTableView *gvAgent, *gvArea, *gvTerms, *gvProject, *gvCurrency, *gvCompanyCategory, *gvPaymentMethod,
        *gvARCustomer, *gvAPSupplier, *gvARIV, *gvGLCB, *gvGLJE, *gvSTASDS, *gvSTGroup, *gvSTLocation,
        *gvSTCategory, *gvSTPriceTag, *gvSTItem, *gvSTBOMItem;
};

// The lookup form, made on first use and the same on every later call.
TSqlComLookup* GetSqlComLookup();
// Frees the lookup form (at program end, and before the lookup data module goes).
void ReleaseSqlComLookup();
