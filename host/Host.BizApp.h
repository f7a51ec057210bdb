#pragma once
// The stand-in accounting application's automation server, served under "Quorvel.BizApp".
//
// Object model (members are found without regard to case):
//   BizApp:      IsLogin, BuildNo, DBManager, BizObjects, RptObjects
//   DBManager:   Execute(sql)                        -> data packet text
//   BizObjects:  Find(name)                          -> BizObject (one per name and client)
//   BizObject:   Params, DataSets, Open, Close, Edit, Save, Cancel, XMLData,
//                Select(fields, condition, order, "SX", "", "") -> data packet text,
//                FindKeyByRef(field, value)          -> key or Null
//   RptObjects:  Find(name)                          -> RptObject (a new one per call)
//   RptObject:   Params, CalculateReport, DataSets
//   Params:      Find(name), Count                   -> Param
//   Param:       Name, AsBoolean, AsDate, AsString, AsBlob, Value
//   DataSets:    Items(index), Find(name), Count     -> DataSet
//   DataSet:     XMLData, FindField(name), FieldByName(name), RecordCount -> Field
//   Field:       FieldName, AsString, Value

#include "platform/automation/Automation.h"

inline constexpr const char* HostProgID = "Quorvel.BizApp";

// Registers the host under its ProgID; each object created from it is a new client of the
// company database the host settings name, shared with every other client of this process.
void RegisterBizAppServer();

// A new client object, for callers that do not go through the ProgID registry.
IAutoDispatchPtr CreateBizApp();
