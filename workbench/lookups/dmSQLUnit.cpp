/*
 * The program-wide lookup data module: eighteen client datasets, and a data source for each one
 * except cdsTemp. GetData fills them from XML packets that an automation host object returns from
 * BizObjects.Find(...).Select(...). Some lists are built by joining two packets in memory through
 * JoinMainDetail, with cdsTemp holding the first packet. The first instance constructed becomes
 * dmSQL. Its destructor frees the lookup form before its own datasets go, because that form's
 * views read them.
 */
#include "workbench/lookups/dmSQLUnit.h"

#include "platform/automation/Automation.h"
#include "platform/sqlmem/SQLMem.h"
#include "workbench/lookups/SqlComLookupUnit.h"

// Only the first TdmSQL constructed sets this pointer, and only that instance clears it.
TdmSQL* dmSQL = nullptr;

namespace {

// The host object of the last GetData; each call makes a fresh one.
TAutoObject& Host() {
    static TAutoObject host;
    return host;
}

// True for an empty string and for one made only of spaces, tabs and line breaks.
bool IsBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Each call looks up the business object again on the current host. The fields, filter and order
// pass through unchanged, followed by three fixed arguments.
std::string Select(const std::string& bizObject, const std::string& fields, const std::string& filter,
                   const std::string& order) {
    TAutoObject biz = Host().Get("BizObjects").Call("Find", {Variant(bizObject)});
    return VarToStr(biz.Call("Select", {Variant(fields), Variant(filter), Variant(order), Variant("SX"),
                                        Variant(""), Variant("")}));
}

void Load(TClientDataSet& ds, const std::string& bizObject, const std::string& fields,
          const std::string& filter, const std::string& order) {
    ds.SetXMLData(Select(bizObject, fields, filter, order));
}

// Row filters shared by several loads: active rows only, and companies whose status is not one of
// the two excluded codes.
const char* const kActive = "ISACTIVE='T'";
const char* const kCompanyStatus = "Status NOT IN ('I', 'S') ";
const char* const kJoinDocs =
    "SELECT A.DocNo, A.Code, B.CompanyName, A.DocDate, A.DocAmt FROM MAIN A INNER JOIN "
    "Detail B ON (A.Code=B.Code)";

} // namespace

// Naming the datasets lets FindDataSet find them. Turning off AutoEdit stops the views from
// putting a lookup list into edit mode.
TdmSQL::TdmSQL(TComponent* owner) : TComponent(owner) {
    for (auto& [ds, name] : DataSets())
        ds->SetName(name);
    for (auto& [src, name] : Sources()) {
        (void)name;
        src->SetAutoEdit(false);
    }
    dsAgent.SetDataSet(&cdsAgent);
    dsArea.SetDataSet(&cdsArea);
    dsTerms.SetDataSet(&cdsTerms);
    dsAR_Customer.SetDataSet(&cdsAR_Customer);
    dsGL_Acc.SetDataSet(&cdsGL_Acc);
    dsAP_Supplier.SetDataSet(&cdsAP_Supplier);
    dsProject.SetDataSet(&cdsProject);
    dsCurrency.SetDataSet(&cdsCurrency);
    dsPMMethod.SetDataSet(&cdsPMMethod);
    dsLocation.SetDataSet(&cdsLocation);
    dsSTGroup.SetDataSet(&cdsSTGroup);
    dsBOMItem.SetDataSet(&cdsBOMItem);
    dsCompanyCategory.SetDataSet(&cdsCompanyCategory);
    dsDocNo.SetDataSet(&cdsDocNo);
    dsSTCategory.SetDataSet(&cdsSTCategory);
    dsSTPriceTag.SetDataSet(&cdsSTPriceTag);
    dsSTItem.SetDataSet(&cdsSTItem);
    if (!dmSQL)
        dmSQL = this;
}

// The form is released only by the instance that dmSQL points to; the host object is cleared by
// every instance.
TdmSQL::~TdmSQL() {
    // The lookup form's views read these datasets: they go first.
    if (dmSQL == this) {
        ReleaseSqlComLookup();
        dmSQL = nullptr;
    }
    Host() = TAutoObject();
}

// Eighteen entries including cdsTemp, which Sources leaves out because it has no data source.
std::vector<std::pair<TClientDataSet*, const char*>> TdmSQL::DataSets() {
    return {{&cdsAgent, "cdsAgent"},
            {&cdsArea, "cdsArea"},
            {&cdsTerms, "cdsTerms"},
            {&cdsAR_Customer, "cdsAR_Customer"},
            {&cdsGL_Acc, "cdsGL_Acc"},
            {&cdsAP_Supplier, "cdsAP_Supplier"},
            {&cdsProject, "cdsProject"},
            {&cdsCurrency, "cdsCurrency"},
            {&cdsPMMethod, "cdsPMMethod"},
            {&cdsLocation, "cdsLocation"},
            {&cdsSTGroup, "cdsSTGroup"},
            {&cdsBOMItem, "cdsBOMItem"},
            {&cdsCompanyCategory, "cdsCompanyCategory"},
            {&cdsDocNo, "cdsDocNo"},
            {&cdsTemp, "cdsTemp"},
            {&cdsSTCategory, "cdsSTCategory"},
            {&cdsSTPriceTag, "cdsSTPriceTag"},
            {&cdsSTItem, "cdsSTItem"}};
}

std::vector<std::pair<TDataSource*, const char*>> TdmSQL::Sources() {
    return {{&dsAgent, "dsAgent"},
            {&dsArea, "dsArea"},
            {&dsTerms, "dsTerms"},
            {&dsAR_Customer, "dsAR_Customer"},
            {&dsGL_Acc, "dsGL_Acc"},
            {&dsAP_Supplier, "dsAP_Supplier"},
            {&dsProject, "dsProject"},
            {&dsCurrency, "dsCurrency"},
            {&dsPMMethod, "dsPMMethod"},
            {&dsLocation, "dsLocation"},
            {&dsSTGroup, "dsSTGroup"},
            {&dsBOMItem, "dsBOMItem"},
            {&dsCompanyCategory, "dsCompanyCategory"},
            {&dsDocNo, "dsDocNo"},
            {&dsSTCategory, "dsSTCategory"},
            {&dsSTPriceTag, "dsSTPriceTag"},
            {&dsSTItem, "dsSTItem"}};
}

TClientDataSet* TdmSQL::FindDataSet(std::string_view name) {
    for (auto& [ds, n] : DataSets())
        if (SameName(n, name))
            return ds;
    return nullptr;
}

TDataSource* TdmSQL::FindDataSource(std::string_view name) {
    for (auto& [src, n] : Sources())
        if (SameName(n, name))
            return src;
    return nullptr;
}

// The old host is cleared before the new one is created, so two never exist at once. An unknown
// module still replaces the host but loads no lists.
void TdmSQL::GetData(const std::string& module, const std::string& bizObject, const std::string& filter) {
    Host() = TAutoObject();
    Host() = CreateOleObject("Quorvel.BizApp");
    bool haveBizObject = !IsBlank(bizObject);

    if (module == "Tools") {
        Load(cdsAgent, "Agent", "Code,Description", kActive, "Code");
        Load(cdsArea, "Area", "Code,Description", kActive, "Code");
        Load(cdsTerms, "Terms", "Code,Description", kActive, "Code");
        Load(cdsProject, "Project", "Code,Description", kActive, "Code");
        Load(cdsCurrency, "Currency", "Code,Description,Symbol,BuyingRate,SellingRate", "", "Code");
        // Without a HostBuildNumber callback, company categories are not loaded.
        if (HostBuildNumber && HostBuildNumber() > 448)
            Load(cdsCompanyCategory, "CompanyCategory", "Code,Description", kActive, "Code");
    } else if (module == "AR" || module == "SL" || module == "AP" || module == "PH") {
        // AR and SL use the customer list; AP and PH use the supplier list. AR and AP select
        // documents without company names and join them with that list on Code. SL and PH select
        // CompanyName directly from the business object.
        bool customers = module == "AR" || module == "SL";
        TClientDataSet& companies = customers ? cdsAR_Customer : cdsAP_Supplier;
        Load(companies, customers ? "AR_Customer" : "AP_Supplier", "Code,CompanyName,CurrencyCode",
             kCompanyStatus, "Code");
        if (haveBizObject) {
            if (module == "AR" || module == "AP") {
                Load(cdsTemp, bizObject, "DocNo,Code, DocDate, DocAmt", filter, "DocNo");
                cdsDocNo.SetXMLData(JoinMainDetail(cdsTemp.XMLData(), companies.XMLData(), kJoinDocs));
            } else {
                Load(cdsDocNo, bizObject, "DocNo,Code, CompanyName, DocDate, DocAmt", filter, "DocNo");
            }
        }
    } else if (module == "ST") {
        Load(cdsSTGroup, "ST_Group", "Code,Description", "", "Code");
        Load(cdsLocation, "ST_Location", "Code,Description,Attention", kActive, "Code");
        Load(cdsSTCategory, "ST_Category", "Code,Description", "", "Code");
        Load(cdsSTPriceTag, "ST_PriceTag", "Code,Description", "", "Code");
        Load(cdsSTItem, "ST_Item", "Code,Description,BalSQty", "", "Code");
        // BOM items come from the same item table, limited to active items of type 'B'.
        Load(cdsBOMItem, "ST_Item", "Code,Description,BalSQty", "ItemType='B' AND IsActive='T'", "Code");
        if (haveBizObject)
            Load(cdsDocNo, bizObject, "DocNo, DocDate, DocAmt", filter, "DocNo");
    } else if (module == "GL") {
        Load(
            cdsGL_Acc, "GL_Acc", "Code,Description",
            "Parent<>-1 AND (SpecialAccType IS NULL OR SpecialAccType = '' OR SpecialAccType IN ('BA', 'CH', "
            "'AD')) ",
            "Code");
        // Payment methods take their Description from the GL account list through an inner join on
        // Code. A method whose code is not in the loaded account list drops out.
        Load(cdsTemp, "PMMethod", "Code,CurrencyCode", "", "Code");
        cdsPMMethod.SetXMLData(
            JoinMainDetail(cdsTemp.XMLData(), cdsGL_Acc.XMLData(),
                           "SELECT A.Code, B.Description, A.CurrencyCode FROM MAIN A INNER JOIN "
                           "Detail B ON (A.Code=B.Code) ORDER BY A.Code "));
        if (haveBizObject) {
            // GL_JE and GL_BA documents are loaded without a payment method or amount, the columns
            // that gvGLJE shows.
            bool journal = bizObject == "GL_JE" || bizObject == "GL_BA";
            Load(cdsDocNo, bizObject,
                 journal ? "DocNo,DocDate, Description" : "DocNo,DocDate,PaymentMethod,Description, DocAmt",
                 filter, "DocNo");
        }
    }
}

// The packets are loaded into local datasets and registered under the names Main and Detail for
// the query. The result is copied through a third dataset to give a packet. Any failure of the
// query passes on to the caller.
std::string TdmSQL::JoinMainDetail(const std::string& mainPacket, const std::string& detailPacket,
                                   const std::string& sql) {
    TClientDataSet mainData, detailData, result;
    TSQLMemQuery query;
    mainData.SetXMLData(mainPacket);
    detailData.SetXMLData(detailPacket);
    query.Close();
    query.AddDataSet(mainData, "Main");
    query.AddDataSet(detailData, "Detail");
    query.SetSQL(sql);
    query.Open();
    query.DataSet().First();
    result.SetXMLData(query.DataSet().XMLData());
    return result.XMLData();
}
