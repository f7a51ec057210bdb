/*
 * Builds the hidden lookup form: seven tab pages hold grid views bound to the lookup data module's
 * data sources. Each view's columns come from a short table of captions, fields and flags. One
 * instance lives in a function-local holder. GetSqlComLookup makes it on first use;
 * ReleaseSqlComLookup frees it, both when called directly and through the Qt post routine at
 * application exit. Other code reaches the views by name through FindView.
 */
#include "workbench/lookups/SqlComLookupUnit.h"

#include "workbench/lookups/dmSQLUnit.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The holder is a static unique_ptr, so releasing it and calling GetSqlComLookup again builds a
// new form.
std::unique_ptr<TSqlComLookup>& Instance() {
    static std::unique_ptr<TSqlComLookup> form;
    return form;
}

struct TCol {
    const char* caption; // empty: the field name
    const char* field;
    unsigned flags = 0;
};
// Flags combine with |. Count adds a count footer, and CountFormat adds the same footer with the
// text "Count = #". SearchText has the footer painted with the typed search text. Hidden, Centred
// and Money set visibility, alignment and a thousands format with negatives in brackets.
enum : unsigned { Count = 1, SearchText = 2, Hidden = 4, Centred = 8, Money = 16, CountFormat = 32 };

} // namespace

// The check comes before any widget is made, so a failed construction leaves nothing behind.
TSqlComLookup::TSqlComLookup(TComponent* owner) : TForm(owner) {
    if (!dmSQL)
        throw Exception("The lookup form needs the lookup data module");
    SetCaption("Sql Com Lookup Grid");
    setObjectName("SqlComLookup");
    auto* pages = new QTabWidget(Client());
    auto* layout = new QVBoxLayout(Client());
    layout->addWidget(pages);
    // The indices follow pageNames: 0 General, 1 GL, 2 Customer, 3 Supplier, 4 Stock, 5 Sales and
    // 6 Purchase. The make calls below rely on this order.
    QWidget* page[7];
    const char* pageNames[] = {"General", "GL", "Customer", "Supplier", "Stock", "Sales", "Purchase"};
    for (int i = 0; i < 7; ++i) {
        page[i] = new QWidget(pages);
        new QVBoxLayout(page[i]);
        pages->addTab(page[i], pageNames[i]);
    }

    // Column names join the view name and the field, so gvAgent's code column is named
    // "gvAgentCode". The returned view stays owned by its page.
    auto make = [&](const char* name, int pageIndex, TDataSource& source, const char* key,
                    std::vector<TCol> cols) {
        auto* view = new TGridTableView(page[pageIndex]);
        view->setObjectName(name);
        page[pageIndex]->layout()->addWidget(view);
        std::vector<TGridColumn> columns;
        for (const TCol& c : cols) {
            TGridColumn col;
            col.Name = std::string(name) + c.field;
            col.FieldName = c.field;
            col.Caption = c.caption;
            col.Visible = !(c.flags & Hidden);
            col.Centred = c.flags & Centred;
            if (c.flags & Money)
                col.DisplayFormat = ",0.00;(,0.00)";
            if (c.flags & (Count | CountFormat))
                col.Footer = TSummaryKind::skCount;
            if (c.flags & CountFormat)
                col.FooterFormat = "Count = #";
            col.FooterShowsSearchText = c.flags & SearchText;
            if (col.FooterShowsSearchText)
                col.OnCustomDrawFooterCell = &TSqlComLookup::gvGLAccountDescriptionCustomDrawFooterCell;
            columns.push_back(col);
        }
        view->SetDataSource(&source);
        view->SetColumns(columns);
        view->SetKeyFieldNames(key);
        view->SetAutoWidth(true);
        return view;
    };

    TdmSQL& dm = *dmSQL;
    gvAgent = make("gvAgent", 0, dm.dsAgent, "Code",
                   {{"Code", "Code", Count}, {"Description", "Description", SearchText}});
    gvArea = make("gvArea", 0, dm.dsArea, "Code",
                  {{"Code", "Code", Count}, {"Description", "Description", SearchText}});
    gvTerms = make("gvTerms", 0, dm.dsTerms, "Code",
                   {{"Code", "Code", Count}, {"Description", "Description", SearchText}});
    gvProject =
        make("gvProject", 0, dm.dsProject, "Code", {{"Code", "Code", Count}, {"Description", "Description"}});
    gvCurrency = make("gvCurrency", 0, dm.dsCurrency, "Code",
                      {{"Code", "Code", Count},
                       {"Description", "Description"},
                       {"Symbol", "Symbol"},
                       {"Buy", "BuyingRate"},
                       {"Sell", "SellingRate"}});
    // This view has no key field, and its captions are empty strings.
    gvCompanyCategory = make("gvCompanyCategory", 0, dm.dsCompanyCategory, "",
                             {{"", "Code", CountFormat}, {"", "Description"}});
    gvPaymentMethod =
        make("gvPaymentMethod", 1, dm.dsPMMethod, "Code",
             {{"Code", "Code", Count}, {"Description", "Description", Count}, {"Currency", "CurrencyCode"}});
    // Customers and suppliers share one column table. The Agent and Area fields are loaded into
    // the view but hidden.
    std::vector<TCol> companies = {{"Code", "Code", Count},
                                   {"Company Name", "CompanyName", SearchText},
                                   {"Currency", "CurrencyCode", Centred},
                                   {"Agent", "Agent", Hidden},
                                   {"Area", "Area", Hidden}};
    gvARCustomer = make("gvARCustomer", 2, dm.dsAR_Customer, "Code", companies);
    gvAPSupplier = make("gvAPSupplier", 3, dm.dsAP_Supplier, "Code", companies);
    // gvARIV, gvGLCB, gvGLJE and gvSTASDS all read dsDocNo, the one document list that GetData
    // refills for each module.
    gvARIV = make("gvARIV", 5, dm.dsDocNo, "DocNo",
                  {{"Doc No.", "DocNo", Count},
                   {"Code", "Code"},
                   {"Company", "CompanyName"},
                   {"Date", "DocDate"},
                   {"Amount", "DocAmt", Money}});
    gvGLCB = make("gvGLCB", 1, dm.dsDocNo, "DocNo",
                  {{"Doc No", "DocNo"},
                   {"Date", "DocDate"},
                   {"P.Method", "PaymentMethod"},
                   {"Description", "Description"},
                   {"Amount", "DocAmt", Money}});
    gvGLJE = make("gvGLJE", 1, dm.dsDocNo, "DocNo",
                  {{"Doc No", "DocNo"}, {"Date", "DocDate"}, {"Description", "Description"}});
    gvSTASDS = make("gvSTASDS", 4, dm.dsDocNo, "",
                    {{"Doc No.", "DocNo", Count}, {"Doc Date", "DocDate"}, {"Amount", "DocAmt", Money}});
    gvSTGroup = make("gvSTGroup", 4, dm.dsSTGroup, "Code",
                     {{"Code", "Code", Count}, {"Description", "Description", Count}});
    gvSTLocation =
        make("gvSTLocation", 4, dm.dsLocation, "Code",
             {{"Code", "Code", Count}, {"Description", "Description", Count}, {"Attention", "Attention"}});
    gvSTCategory = make("gvSTCategory", 4, dm.dsSTCategory, "Code",
                        {{"Code", "Code", Count}, {"Description", "Description"}});
    gvSTPriceTag = make("gvSTPriceTag", 4, dm.dsSTPriceTag, "Code",
                        {{"Code", "Code", Count}, {"Description", "Description"}});
    // Stock items and BOM items share these columns but read different sources.
    std::vector<TCol> items = {{"Code", "Code", CountFormat},
                               {"Description", "Description"},
                               {"Group", "StockGroup", Hidden},
                               {"Qty", "BalSQty"}};
    gvSTItem = make("gvSTItem", 4, dm.dsSTItem, "Code", items);
    gvSTBOMItem = make("gvSTBOMItem", 4, dm.dsBOMItem, "Code", items);
}

TSqlComLookup::~TSqlComLookup() = default;

// The cell's background is filled with the current brush before drawing. The text is inset 2
// pixels on each side, and Done is set so the grid skips its own footer drawing.
void TSqlComLookup::gvGLAccountDescriptionCustomDrawFooterCell(TGridTableView& sender,
                                                               TGridFooterDraw& cell) {
    QPainter& canvas = cell.Canvas;
    canvas.fillRect(cell.Bounds, canvas.brush());
    QFont font = canvas.font();
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(Qt::blue);
    canvas.drawText(cell.Bounds.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(sender.SearchText()));
    cell.Done = true;
}

// A linear search over the nineteen views in a fixed order; the first name that matches wins.
TGridTableView* TSqlComLookup::FindView(const std::string& name) const {
    for (TGridTableView* v : {gvAgent, gvArea, gvTerms, gvProject, gvCurrency, gvCompanyCategory,
                              gvPaymentMethod, gvARCustomer, gvAPSupplier, gvARIV, gvGLCB, gvGLJE, gvSTASDS,
                              gvSTGroup, gvSTLocation, gvSTCategory, gvSTPriceTag, gvSTItem, gvSTBOMItem})
        if (SameName(v->objectName().toStdString(), name))
            return v;
    return nullptr;
}

// The static flag makes the post routine register only once, even when the form is released and
// made again. That routine resets whatever instance exists at exit.
TSqlComLookup* GetSqlComLookup() {
    auto& form = Instance();
    if (!form) {
        form = std::make_unique<TSqlComLookup>();
        // Widgets must go while the application still exists.
        static bool hooked = false;
        if (!hooked) {
            qAddPostRoutine(ReleaseSqlComLookup);
            hooked = true;
        }
    }
    return form.get();
}

// When no form exists, reset does nothing, so repeated calls are harmless.
void ReleaseSqlComLookup() {
    Instance().reset();
}
