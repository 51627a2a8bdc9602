/*
 * Tests the plug-in module through its exported entry points and through the object it makes. It
 * covers registering and unregistering the class, the unload rule, the class factory, and the
 * lookup and argument checks in front of the operations. The base fixture has already registered
 * the class and made an object, so tests begin from that state and remove parts of it.
 */
#include "scenario/plugin_fixture.hpp"

namespace vireo::test {
namespace {

using automation::Variant;

class ModuleEntry : public PluginFixture {
  protected:
    // The member keeps the module loaded, because the returned pointer is valid only that long. A
    // second call loads the new handle before it lets go of the old one. The cast is unchecked, so
    // the caller must name the type that fits the symbol.
    template <typename Fn>
    Fn entry(const char* name) {
        module_ = platform.library.load(VIREO_MODULE_PATH);
        return reinterpret_cast<Fn>(module_->symbol(name));
    }
    std::unique_ptr<platform::LoadedLibrary> module_;
};

TEST_F(ModuleEntry, RegistrationWritesAndRemovesTheClassAndTypeLibrary) {
    const auto& config = platform.config;
    const auto classId = config.readString("HKEY_CLASSES_ROOT\\Vireo.VROObject\\CLSID", "");
    ASSERT_TRUE(classId);
    // The class id is read through the program name rather than written here, so the test follows
    // whatever id the module registers.
    const std::string classKey = "HKEY_CLASSES_ROOT\\CLSID\\" + *classId;
    EXPECT_EQ(config.readString(classKey + "\\InprocServer32", "").value_or(""),
              std::filesystem::path(VIREO_MODULE_PATH).string());
    EXPECT_TRUE(config.keyExists("HKEY_CLASSES_ROOT\\TypeLib"));

    // Registering and unregistering have the same signature, so one function type serves both.
    auto unregisterServer = entry<automation::DllRegisterServerFn>("DllUnregisterServer");
    EXPECT_EQ(unregisterServer(), automation::kOk);
    EXPECT_FALSE(config.keyExists("HKEY_CLASSES_ROOT\\Vireo.VROObject"));
    EXPECT_FALSE(config.keyExists(classKey));
    EXPECT_FALSE(config.keyExists("HKEY_CLASSES_ROOT\\TypeLib"));
    // Nothing left to unregister: the type library step fails first.
    EXPECT_EQ(unregisterServer(), automation::kSelfRegTypeLib);
}

TEST_F(ModuleEntry, RegistrationReportsAnUnwritableConfiguration) {
    auto registerServer = entry<automation::DllRegisterServerFn>("DllRegisterServer");
    // Stops the configuration from being saved; the type library step is the one that reports it.
    platform.files.denyWrites("registry.reg");
    EXPECT_EQ(registerServer(), automation::kSelfRegTypeLib);
}

TEST_F(ModuleEntry, TheModuleMayUnloadOnlyWhenNoObjectOrLockIsLeft) {
    auto canUnloadNow = entry<automation::DllCanUnloadNowFn>("DllCanUnloadNow");
    auto getClassObject = entry<automation::DllGetClassObjectFn>("DllGetClassObject");
    EXPECT_EQ(canUnloadNow(), automation::kFalse);  // the fixture's option lives
    option.reset();
    EXPECT_EQ(canUnloadNow(), automation::kOk);

    void* raw = nullptr;
    const automation::Guid wrong{};
    EXPECT_EQ(getClassObject(&wrong, &automation::kIidClassFactory, &raw),
              automation::kClassNotAvailable);
    const auto classId = automation::parseGuid(
        platform.config.readString("HKEY_CLASSES_ROOT\\Vireo.VROObject\\CLSID", "").value());
    ASSERT_EQ(getClassObject(&*classId, &automation::kIidClassFactory, &raw), automation::kOk);
    // The reference handed out by getClassObject already belongs to the caller, so adopt takes it
    // over without adding another; adding one would leak the factory.
    auto factory = automation::Ref<automation::ClassFactory>::adopt(
        static_cast<automation::ClassFactory*>(raw));
    factory->lockServer(true);
    EXPECT_EQ(canUnloadNow(), automation::kFalse);
    factory->lockServer(false);
    // The factory is still held here, yet the module may unload: a server lock counts, a mere
    // reference to the factory does not.
    EXPECT_EQ(canUnloadNow(), automation::kOk);
}

TEST_F(ModuleEntry, OperationsAreFoundByNameAndChecked) {
    const char* names[] = {"SubmitDatafile",     "CommandMessage",  "Install",
                           "UnInstall",          "Configure",       "RunSequenceMeasurement",
                           "AbortMeasurement",   "QueryAbort",      "DestroySeqCmd",
                           "ParseCommandString", "GetEditorString", "GetFileString",
                           "GetToolbarString",   "EditSeqCommand",  "GetClassItem",
                           "InitParms",          "InstallEx"};
    // Ids follow the order of this list from 1: SubmitDatafile is 1 and InstallEx is 17. A caller
    // may keep an id instead of the name, so a changed order would send it to another operation.
    for (int32_t i = 0; i < 17; ++i) {
        int32_t id = 0;
        EXPECT_EQ(option->idOfName(names[i], id), automation::kOk) << names[i];
        EXPECT_EQ(id, i + 1) << names[i];
    }
    int32_t id = 0;
    // Lookup ignores case, but a name that is merely close is unknown.
    EXPECT_EQ(option->idOfName("installex", id), automation::kOk);
    EXPECT_EQ(option->idOfName("DestroySeqCommand", id), automation::kUnknownName);
    // The argument count and types are checked before the operation runs. "one" cannot be read as
    // a number and is refused, while "12" below is converted and accepted.
    EXPECT_EQ(callStatus("QueryAbort", {}), automation::kBadParamCount);
    EXPECT_EQ(callStatus("QueryAbort", {Variant::text("one")}), automation::kTypeMismatch);
    EXPECT_TRUE(platform.ui.boxes().empty());  // a rejected call runs nothing
    // A host may send a number as text or as a short integer type.
    EXPECT_EQ(callStatus("GetEditorString", {int32_t{1}, Variant::text("12")}), automation::kOk);
    EXPECT_EQ(callStatus("QueryAbort", {uint32_t{1}}), automation::kOk);
}

}  // namespace
}  // namespace vireo::test
