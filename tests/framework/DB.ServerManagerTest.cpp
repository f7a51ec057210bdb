/*
 * Checks the registry of database server kinds and the DBManager singleton. Starting the server
 * properties and the DB manager registers eight kinds, each with its class. Seven of them also get
 * a description. Finalising empties the registry, and the next call of DBServerManager() gives a
 * fresh, empty one. Each test holds a TDBServerEnvironment for its whole run.
 */
#include "framework/DB.ServerManager.h"

#include "framework/DB.Manager.h"
#include "framework/DB.ServerProperties.h"
#include "framework/Framework.Units.h"
#include "tests/framework/DBServerTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(DBServerManager, StartUpRegistersEveryKind) {
    qxtest::TDBServerEnvironment environment;
    InitializeDBServerProperties();
    InitializeDBManager();
    const TDBServerManager& servers = DBServerManager();

    const std::vector<std::pair<std::string, TDBServerPropertiesClass>> classes = {
        {"Firebird 1.5 Embedded", &TFireBirdServerProperties::StaticClass()},
        {"Firebird 1.5", &TFireBirdServerProperties::StaticClass()},
        {"Firebird", &TFireBirdServerProperties::StaticClass()},
        {"Interbase", &TInterbaseServerProperties::StaticClass()},
        {"Interbase 7.1", &TInterbaseServerProperties::StaticClass()},
        {"Oracle", &TOracleServerProperties::StaticClass()},
        {"Microsoft SQL 2000", &TMSSQLServerProperties::StaticClass()},
        {"SQLite 3", &TSQLiteServerProperties::StaticClass()},
    };
    // Kinds are listed in registration order, and some of them share one class.
    ASSERT_EQ(servers.ServerClasses().size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(servers.ServerClasses()[i].Kind, classes[i].first);
        EXPECT_EQ(servers.ServerClasses()[i].Class, classes[i].second) << classes[i].first;
    }
    // Descriptions follow their own order (Microsoft SQL before Oracle), which differs from the
    // order of the classes.
    EXPECT_EQ(servers.Descriptions().Text(), "Firebird 1.5 Embedded=Standalone Server\r\n"
                                             "Firebird 1.5=Firebird 1.5 Server\r\n"
                                             "Firebird=Firebird 1.0 Server\r\n"
                                             "Interbase=Interbase 6.0 Server\r\n"
                                             "Interbase 7.1=Interbase 7.1 Server\r\n"
                                             "Microsoft SQL 2000=Microsoft SQL Server 2000\r\n"
                                             "Oracle=Oracle Server\r\n");
    // "SQLite 3" is registered with a class but with no description.
    EXPECT_EQ(servers.Descriptions().Values("SQLite 3"), "");

    // The registry is released at the end and made afresh on the next use.
    FinalizeDBServerManager();
    EXPECT_TRUE(DBServerManager().ServerClasses().empty());
}

TEST(DBServerManager, FrameworkStartUpRegistersTheKinds) {
    qxtest::TDBServerEnvironment environment;
    InitializeFrameworkUnits();
    EXPECT_EQ(DBServerManager().ServerClasses().size(), 8u);
    // Eight kinds, but only seven descriptions, since "SQLite 3" has none.
    EXPECT_EQ(DBServerManager().Descriptions().Count(), 7);
    FinalizeFrameworkUnits();
    EXPECT_TRUE(DBServerManager().ServerClasses().empty());
}

TEST(DBServerManager, RegistrationsReplaceDescriptionsAndKeepClasses) {
    qxtest::TDBServerEnvironment environment;
    TDBServerManager& servers = DBServerManager();
    servers.RegisterServerDescription("Firebird", "first");
    // The kind is matched without case, so "FIREBIRD" replaces the first description instead of
    // adding a second.
    servers.RegisterServerDescription("FIREBIRD", "second");
    servers.RegisterServerDescription("Oracle", "Oracle Server");
    EXPECT_EQ(servers.Descriptions().Count(), 2);
    EXPECT_EQ(servers.Descriptions().Values("firebird"), "second");
    // An empty description removes the kind, which leaves one entry.
    servers.RegisterServerDescription("oracle", "");
    EXPECT_EQ(servers.Descriptions().Count(), 1);

    servers.RegisterServerClass("Firebird", &TFireBirdServerProperties::StaticClass());
    // Class registrations are all kept, even for the same kind, so there are two.
    servers.RegisterServerClass("firebird", &TInterbaseServerProperties::StaticClass());
    ASSERT_EQ(servers.ServerClasses().size(), 2u);
    // The first registration of a kind is the one found.
    EXPECT_EQ(servers.FindServerClass("FireBird"), &TFireBirdServerProperties::StaticClass());
    // CreateServerProperties makes an object of the first class found for the kind, so the result
    // is Firebird's class with its own extension.
    const auto properties = servers.CreateServerProperties("FIREBIRD");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->ClassName(), "TFireBirdServerProperties");
    EXPECT_EQ(properties->GetDatabaseFileExt(), "FDB");
    EXPECT_EQ(properties->Protocol, "Local");
    // An unknown kind raises EDBServerError.
    EXPECT_THROW(servers.CreateServerProperties("Informix"), EDBServerError);
    // A null class is refused with EDBServerError.
    EXPECT_THROW(servers.RegisterServerClass("None", nullptr), EDBServerError);
}

TEST(DBManager, HoldsTheCurrentServer) {
    qxtest::TDBServerEnvironment environment;
    TDBManager& manager = DBManager();
    // DBManager() returns the same object on every call.
    EXPECT_EQ(&manager, &DBManager());
    EXPECT_EQ(manager.ServerProperties(), nullptr);
    manager.SetDatabaseName("ACC");
    manager.SetServerProperties(std::make_unique<TInterbaseServerProperties>());
    EXPECT_EQ(manager.ServerProperties()->GetDatabaseFileExt(), "IDB");
    // Finalising drops the name and the server properties; the next call of DBManager() starts
    // empty.
    FinalizeDBManager();
    EXPECT_EQ(DBManager().DatabaseName(), "");
    EXPECT_EQ(DBManager().ServerProperties(), nullptr);
}

} // namespace
