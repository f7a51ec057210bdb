#pragma once
// The lookup data module: the program-wide lookup lists (agents, areas, customers, GL accounts,
// stock lists, one list of document numbers, ...), each a client dataset loaded from the data
// packet the host returns for a Select, with a data source for the views that show it.

#include "platform/data/DBClient.h"
#include "platform/rtl/Classes.h"

#include <functional>
#include <string>
#include <vector>

class TdmSQL : public TComponent {
    QX_CLASS(TdmSQL, TComponent)
public:
    explicit TdmSQL(TComponent* owner = nullptr);
    ~TdmSQL() override;

    // Loads the lists of one module ("Tools", "AR", "SL", "AP", "PH", "ST", "GL", compared exactly),
    // and the document list when bizObject is not blank. Failures of the host or of a packet pass on;
    // lists loaded before the failure keep their new contents, the others their old ones.
    void GetData(const std::string& module, const std::string& bizObject = {},
                 const std::string& filter = {});

    // Runs one SELECT over the packets registered as "Main" and "Detail"; the result as a packet.
    static std::string JoinMainDetail(const std::string& mainPacket, const std::string& detailPacket,
                                      const std::string& sql);

    // The host build number the main window keeps; company categories load only above 448.
    std::function<int()> HostBuildNumber;

    // By name ("cdsAgent", "dsAgent"), without regard to case; null when there is none.
    TClientDataSet* FindDataSet(std::string_view name);
    TDataSource* FindDataSource(std::string_view name);

    // The lists, in the module's order. The data sources come after their datasets, so that they
    // go first.
    TClientDataSet cdsAgent, cdsArea, cdsTerms, cdsAR_Customer, cdsGL_Acc, cdsAP_Supplier, cdsProject,
        cdsCurrency, cdsPMMethod, cdsLocation, cdsSTGroup, cdsBOMItem, cdsCompanyCategory, cdsDocNo, cdsTemp,
        cdsSTCategory, cdsSTPriceTag, cdsSTItem;
    TDataSource dsAgent, dsArea, dsTerms, dsAR_Customer, dsGL_Acc, dsAP_Supplier, dsProject, dsCurrency,
        dsPMMethod, dsLocation, dsSTGroup, dsBOMItem, dsCompanyCategory, dsDocNo, dsSTCategory, dsSTPriceTag,
        dsSTItem;

private:
    std::vector<std::pair<TDataSource*, const char*>> Sources();
    std::vector<std::pair<TClientDataSet*, const char*>> DataSets();
};

// The one instance, made by the main block after the main window; null before and after.
extern TdmSQL* dmSQL;
