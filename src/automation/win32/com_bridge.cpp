/*
 * Carries calls both ways between this program's automation objects and COM. Inbound,
 * ComClassFactory makes a ComDispatch around a Dispatch; its Invoke turns the VARIANT arguments
 * into Variants, calls the object and copies outputs back into the caller's references. Outbound,
 * ComDispatchClient wraps an IDispatch as a Dispatch and does the reverse. Both directions share
 * fromVariant and toVariant, and both flip the argument order because COM lists the last argument
 * first. ComDispatch and ComClassFactory start with no references, so the code that creates one
 * must call AddRef before using it, and the last Release destroys it.
 */
#include "automation/win32/com_bridge.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace vireo::automation {

GUID toGuid(const Guid& guid) {
    GUID out;
    out.Data1 = guid.data1;
    out.Data2 = guid.data2;
    out.Data3 = guid.data3;
    std::copy(guid.data4.begin(), guid.data4.end(), out.Data4);
    return out;
}

namespace {

AutomationText fromBstr(BSTR text) {
    if (text == nullptr) {
        return {};
    }
    // The stored length is used instead of a search for a terminator, so zero units inside the
    // text survive.
    return AutomationText(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// The caller owns the returned string and must free it or hand it to something that will.
BSTR toBstr(const AutomationText& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// The first and last index of a one-dimensional array.
std::pair<LONG, LONG> boundsOf(SAFEARRAY* array) {
    // These defaults describe an empty range, so the callers' loops do nothing if the bounds
    // cannot be read.
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    return {low, high};
}

std::optional<TextArray> fromSafeArray(SAFEARRAY* array) {
    VARTYPE type = VT_EMPTY;
    if (array == nullptr || SafeArrayGetDim(array) != 1 ||
        FAILED(SafeArrayGetVartype(array, &type))) {
        return std::nullopt;
    }
    const auto [low, high] = boundsOf(array);
    TextArray items;
    for (LONG i = low; i <= high; ++i) {
        if (type == VT_BSTR) {
            BSTR item = nullptr;
            // SafeArrayGetElement hands out a copy of the string, which is why it is freed here
            // once its text has been taken.
            SafeArrayGetElement(array, &i, &item);
            items.push_back(fromBstr(item));
            SysFreeString(item);
        } else if (type == VT_VARIANT) {
            VARIANT item;
            VariantInit(&item);
            SafeArrayGetElement(array, &i, &item);
            // An element that is not a string becomes empty text instead of being dropped, so the
            // later items keep their positions.
            items.push_back(V_VT(&item) == VT_BSTR ? fromBstr(V_BSTR(&item)) : AutomationText());
            VariantClear(&item);
        } else {
            return std::nullopt;
        }
    }
    return items;
}

// Writes the texts into an existing array of strings, element by element, as far as it
// reaches: the caller's array is filled in place.
void fillSafeArray(SAFEARRAY* array, const TextArray& items) {
    VARTYPE type = VT_EMPTY;
    if (array == nullptr || FAILED(SafeArrayGetVartype(array, &type))) {
        return;
    }
    const auto [low, high] = boundsOf(array);
    // The array need not start at 0, so i - low is the position in items. With bounds 1 to 3 and
    // two items, elements 1 and 2 are written and element 3 keeps its old content.
    for (LONG i = low; i <= high && static_cast<size_t>(i - low) < items.size(); ++i) {
        BSTR text = toBstr(items[static_cast<size_t>(i - low)]);
        if (type == VT_BSTR) {
            SafeArrayPutElement(array, &i, text);
        } else if (type == VT_VARIANT) {
            VARIANT item;
            VariantInit(&item);
            V_VT(&item) = VT_BSTR;
            V_BSTR(&item) = text;
            // SafeArrayPutElement stores a copy. The item only borrows text, so it is not cleared
            // here; the SysFreeString below releases the string for both element types.
            SafeArrayPutElement(array, &i, &item);
        }
        SysFreeString(text);
    }
}

}  // namespace

std::optional<Variant> fromVariant(const VARIANT& v) {
    switch (V_VT(&v)) {
        case VT_EMPTY:
            return Variant();
        case VT_I1:
            return Variant(static_cast<int32_t>(V_I1(&v)));
        case VT_I2:
            return Variant(static_cast<int32_t>(V_I2(&v)));
        case VT_I4:
            return Variant(static_cast<int32_t>(V_I4(&v)));
        case VT_INT:
            return Variant(static_cast<int32_t>(V_INT(&v)));
        case VT_UI1:
            return Variant(static_cast<uint32_t>(V_UI1(&v)));
        case VT_UI2:
            return Variant(static_cast<uint32_t>(V_UI2(&v)));
        case VT_UI4:
            return Variant(static_cast<uint32_t>(V_UI4(&v)));
        case VT_UINT:
            return Variant(static_cast<uint32_t>(V_UINT(&v)));
        case VT_UI8:
            return Variant(static_cast<uint64_t>(V_UI8(&v)));
        // A 64-bit value takes the first type that holds it: 5 becomes Int32, 3000000000 becomes
        // UInt64, and -3000000000 becomes Double because there is no signed 64-bit alternative in
        // Variant.
        case VT_I8: {
            const LONGLONG value = V_I8(&v);
            if (value >= std::numeric_limits<int32_t>::min() &&
                value <= std::numeric_limits<int32_t>::max()) {
                return Variant(static_cast<int32_t>(value));
            }
            if (value >= 0)
                return Variant(static_cast<uint64_t>(value));
            return Variant(static_cast<double>(value));
        }
        case VT_R4:
            return Variant(static_cast<double>(V_R4(&v)));
        case VT_R8:
            return Variant(V_R8(&v));
        case VT_BOOL:
            return Variant(V_BOOL(&v) != VARIANT_FALSE);
        case VT_BSTR:
            return Variant(fromBstr(V_BSTR(&v)));
        case VT_ARRAY | VT_BSTR:
        case VT_ARRAY | VT_VARIANT: {
            auto items = fromSafeArray(V_ARRAY(&v));
            return items ? std::optional<Variant>(Variant(std::move(*items))) : std::nullopt;
        }
        case VT_VARIANT | VT_BYREF:
            // Reads through to the caller's VARIANT by recursion, so what it holds decides the
            // result. A null pointer counts as not convertible.
            return V_VARIANTREF(&v) != nullptr ? fromVariant(*V_VARIANTREF(&v)) : std::nullopt;
        default:
            break;
    }
    if ((V_VT(&v) & VT_BYREF) != 0) {
        // A reference to a plain value reads like the value.
        VARIANT value;
        VariantInit(&value);
        // VariantCopyInd yields an owned copy without the by-reference flag, for example VT_I4
        // from VT_I4 | VT_BYREF, so the recursion cannot come back here with the same type. The
        // copy is cleared after the result has taken its own data.
        if (SUCCEEDED(VariantCopyInd(&value, const_cast<VARIANT*>(&v)))) {  // only read
            auto result = fromVariant(value);
            VariantClear(&value);
            return result;
        }
    }
    return std::nullopt;
}

void toVariant(const Variant& value, VARIANT& out) {
    // The old content of out is overwritten, not released, so a caller reusing a VARIANT must
    // clear it first, as writeBack does. When no case below sets a type, out stays VT_EMPTY.
    VariantInit(&out);
    const Variant& v = value.target();
    switch (v.type()) {
        case Variant::Type::Int32:
            V_VT(&out) = VT_I4;
            V_I4(&out) = *v.get<int32_t>();
            break;
        case Variant::Type::UInt32:
            V_VT(&out) = VT_UI4;
            V_UI4(&out) = *v.get<uint32_t>();
            break;
        case Variant::Type::UInt64:
            V_VT(&out) = VT_UI8;
            V_UI8(&out) = *v.get<uint64_t>();
            break;
        case Variant::Type::Double:
            V_VT(&out) = VT_R8;
            V_R8(&out) = *v.get<double>();
            break;
        case Variant::Type::Bool:
            V_VT(&out) = VT_BOOL;
            // VARIANT_TRUE is -1, not 1, so the C++ bool cannot be stored directly.
            V_BOOL(&out) = *v.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Variant::Type::Text:
            V_VT(&out) = VT_BSTR;
            V_BSTR(&out) = toBstr(*v.get<AutomationText>());
            break;
        case Variant::Type::TextArray: {
            const TextArray& items = *v.textArray();
            // The new array is zero-based and exactly as long as items, so fillSafeArray reaches
            // every text.
            SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size()));
            fillSafeArray(array, items);
            V_VT(&out) = VT_ARRAY | VT_BSTR;
            V_ARRAY(&out) = array;
            break;
        }
        case Variant::Type::Empty:
        case Variant::Type::Reference:
            break;
    }
}

namespace {

// Writes what the callee left in an output back into the caller's by-reference VARIANT.
void writeBack(const Variant& value, VARIANT& reference) {
    const VARTYPE type = V_VT(&reference) & ~VT_BYREF;
    if (type == VT_VARIANT) {
        VARIANT* inner = V_VARIANTREF(&reference);
        if (inner == nullptr) {
            return;
        }
        // A caller's array is filled in place rather than replaced, so its bounds, its element
        // type and any elements beyond the new texts stay as they were. The array may sit in the
        // inner VARIANT itself or behind one more pointer.
        if ((V_VT(inner) & VT_ARRAY) != 0 && value.textArray() != nullptr) {
            SAFEARRAY* array = (V_VT(inner) & VT_BYREF) ? *V_ARRAYREF(inner) : V_ARRAY(inner);
            fillSafeArray(array, *value.textArray());
            return;
        }
        // Releases the old value before toVariant overwrites it, otherwise its string or array
        // would leak.
        VariantClear(inner);
        toVariant(value, *inner);
        return;
    }
    VARIANT converted;
    toVariant(value, converted);
    VARIANT typed;
    VariantInit(&typed);
    // The caller's variable has a fixed type, so the value is converted to it first: a Double of
    // 2.0 written to a VT_I4 reference arrives as the integer 2. If the conversion fails, the
    // caller's variable keeps its value.
    if (SUCCEEDED(VariantChangeType(&typed, &converted, 0, type))) {
        switch (type) {
            case VT_I2:
                *V_I2REF(&reference) = V_I2(&typed);
                break;
            case VT_I4:
                *V_I4REF(&reference) = V_I4(&typed);
                break;
            case VT_UI4:
                *V_UI4REF(&reference) = V_UI4(&typed);
                break;
            case VT_R4:
                *V_R4REF(&reference) = V_R4(&typed);
                break;
            case VT_R8:
                *V_R8REF(&reference) = V_R8(&typed);
                break;
            case VT_BOOL:
                *V_BOOLREF(&reference) = V_BOOL(&typed);
                break;
            case VT_BSTR:
                // The caller's variable owns its old string, which has to be freed before the
                // pointer is replaced.
                SysFreeString(*V_BSTRREF(&reference));
                *V_BSTRREF(&reference) = V_BSTR(&typed);
                V_VT(&typed) = VT_EMPTY;  // ownership moved
                break;
            default:
                break;
        }
    }
    VariantClear(&typed);
    VariantClear(&converted);
}

class ComDispatch final : public IDispatch {
  public:
    ComDispatch(Ref<Dispatch> object, const Guid& ownInterface)
        : object_(std::move(object)), ownInterface_(toGuid(ownInterface)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // A request for ownInterface_ gets the same IDispatch pointer, so only the IDispatch
        // methods can be called through it.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, ownInterface_)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because references_ no longer exists after the delete.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (names == nullptr || ids == nullptr || count == 0)
            return E_POINTER;
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            // Only names[0] is looked up; the further names, which stand for argument names, stay
            // DISPID_UNKNOWN. With two names and a known first one, ids[0] is filled in but the
            // result is still DISP_E_UNKNOWNNAME.
            ids[i] = DISPID_UNKNOWN;
        }
        int32_t id = 0;
        // Names arrive as plain wide strings, not as counted automation strings.
        const AutomationText name(reinterpret_cast<const char16_t*>(names[0]), wcslen(names[0]));
        if (object_->idOfName(narrow(name), id) == kOk) {
            ids[0] = id;
        } else {
            result = DISP_E_UNKNOWNNAME;
        }
        return count > 1 ? DISP_E_UNKNOWNNAME : result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argumentError) override {
        const UINT count = params != nullptr ? params->cArgs : 0;
        if (params != nullptr && params->cNamedArgs > 0)
            return DISP_E_NONAMEDARGS;
        std::vector<Variant> arguments;
        // A deque because arguments holds pointers to these elements: push_back on a deque leaves
        // existing elements where they are, while a growing vector would move them and leave the
        // pointers dangling.
        std::deque<Variant> outputs;
        // Runs parallel to arguments: the caller's VARIANT for a by-reference argument, null for
        // one passed by value.
        std::vector<VARIANT*> references;
        // The platform passes the last argument first.
        for (UINT i = 0; i < count; ++i) {
            // With three arguments, i = 0 reads rgvarg[2], the first argument in call order. The
            // index reported through argumentError stays in the platform's reversed order.
            VARIANT& argument = params->rgvarg[count - 1 - i];
            auto value = fromVariant(argument);
            if (!value) {
                if (argumentError != nullptr)
                    *argumentError = count - 1 - i;
                return DISP_E_TYPEMISMATCH;
            }
            // The callee gets a reference to our converted copy in outputs, not to the caller's
            // memory. The caller sees the change only when writeBack runs after the call.
            if ((V_VT(&argument) & VT_BYREF) != 0) {
                outputs.push_back(std::move(*value));
                arguments.push_back(Variant::reference(outputs.back()));
                references.push_back(&argument);
            } else {
                arguments.push_back(std::move(*value));
                references.push_back(nullptr);
            }
        }
        Variant answer;
        const Status status = object_->invoke(id, arguments, answer);
        // A failed call returns before any write-back, so the caller's references and result stay
        // untouched.
        if (status != kOk)
            return status;
        for (size_t i = 0; i < references.size(); ++i) {
            if (references[i] != nullptr)
                writeBack(arguments[i], *references[i]);
        }
        if (result != nullptr)
            toVariant(answer, *result);
        return S_OK;
    }

  private:
    ~ComDispatch() = default;

    Ref<Dispatch> object_;
    GUID ownInterface_;
    std::atomic<ULONG> references_{0};
};

// Wraps a ClassFactory for COM. Each object it creates is served through a ComDispatch that also
// answers to ownInterface_.
class ComClassFactory final : public IClassFactory {
  public:
    ComClassFactory(Ref<ClassFactory> factory, const Guid& ownInterface)
        : factory_(std::move(factory)), ownInterface_(ownInterface) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        Ref<Dispatch> object;
        const Status status = factory_->createInstance(object);
        // A factory that reports success but delivers no object is turned into E_FAIL, so the
        // caller never sees success with a null pointer.
        if (status != kOk || !object)
            return status != kOk ? status : E_FAIL;
        IDispatch* com = newComDispatch(std::move(object), ownInterface_);
        // Holds the new object during QueryInterface. On success the Release below leaves the
        // caller with the one remaining reference; if the interface is refused, that Release
        // destroys the object.
        com->AddRef();
        const HRESULT result = com->QueryInterface(iid, out);
        com->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        return factory_->lockServer(lock != FALSE);
    }

  private:
    ~ComClassFactory() = default;

    Ref<ClassFactory> factory_;
    Guid ownInterface_;
    std::atomic<ULONG> references_{0};
};

// COM on a worker thread that reaches the host: the multithreaded apartment, for the life
// of the thread.
void joinComOnThisThread() {
    // Being thread_local, this is built on a thread's first call and destroyed when the thread
    // ends; later calls do nothing. If the thread already belongs to a single-threaded apartment,
    // CoInitializeEx fails, and joined stays false so that no unmatched CoUninitialize follows.
    thread_local struct Apartment {
        Apartment() : joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
        ~Apartment() {
            if (joined)
                CoUninitialize();
        }
        bool joined;
    } apartment;
}

// The platform's automation object called through our interface. On the thread that made
// it the object is called directly; other threads get a proxy from the global interface
// table, so the call is carried into the object's own apartment.
class ComDispatchClient final : public RefCounted<Dispatch> {
  public:
    // Must run on the thread that obtained the object, because that thread is recorded as the
    // owner and is the one that later uses the pointer directly.
    explicit ComDispatchClient(IDispatch* object) : object_(object), owner_(GetCurrentThreadId()) {
        object_->AddRef();
        if (SUCCEEDED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IGlobalInterfaceTable,
                                       reinterpret_cast<void**>(&table_)))) {
            if (FAILED(table_->RegisterInterfaceInGlobal(object_, IID_IDispatch, &cookie_))) {
                // A non-null table_ implies a valid cookie_; access() and the destructor rely on
                // that, so a failed registration drops the table again.
                table_->Release();
                table_ = nullptr;
            }
        }
    }

    Status idOfName(std::string_view name, int32_t& id) override {
        Access object = access();
        if (!object)
            return E_UNEXPECTED;
        AutomationText wide = widen(name);
        LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(wide.data())};
        DISPID found = DISPID_UNKNOWN;
        const HRESULT result =
            object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &found);
        if (FAILED(result))
            return result;
        id = found;
        return kOk;
    }

    Status invoke(int32_t id, std::span<Variant> arguments, Variant& result) override {
        Access object = access();
        if (!object)
            return E_UNEXPECTED;
        const size_t count = arguments.size();
        // The slots are in reverse order, storage is in call order: of three arguments, argument 0
        // goes to slots[2] and storage[0]. Both vectors get their full size here because slots
        // point into storage, and a later resize would break those pointers.
        std::vector<VARIANT> slots(count);    // what is passed, last argument first
        std::vector<VARIANT> storage(count);  // values behind by-reference arguments
        for (size_t i = 0; i < count; ++i) {
            VARIANT& slot = slots[count - 1 - i];
            VariantInit(&storage[i]);
            if (arguments[i].isReference()) {
                toVariant(arguments[i].target(), storage[i]);
                // The callee gets a pointer to a whole VARIANT, so it may leave a value of a
                // different type than it was given.
                V_VT(&slot) = VT_VARIANT | VT_BYREF;
                V_VARIANTREF(&slot) = &storage[i];
            } else {
                toVariant(arguments[i], slot);
            }
        }
        DISPPARAMS params{slots.data(), nullptr, static_cast<UINT>(count), 0};
        VARIANT answer;
        VariantInit(&answer);
        const HRESULT status = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD,
                                              &params, &answer, nullptr, nullptr);
        // Runs whether or not the call succeeded, because the VARIANTs must be released either
        // way. References therefore also receive what a failing callee left behind; a value that
        // fromVariant cannot convert leaves the target as it was.
        for (size_t i = 0; i < count; ++i) {
            if (arguments[i].isReference()) {
                Variant& target = arguments[i].target();
                if (auto value = fromVariant(storage[i])) {
                    if (target.textArray() != nullptr && value->textArray() != nullptr) {
                        *target.textArray() = *value->textArray();
                    } else {
                        target.assign(std::move(*value));
                    }
                }
                VariantClear(&storage[i]);
            } else {
                // Only by-value slots own their content. A by-reference slot merely points at
                // storage, which is cleared in the other branch.
                VariantClear(&slots[count - 1 - i]);
            }
        }
        if (SUCCEEDED(status)) {
            // An answer of a type that fromVariant does not handle becomes an Empty Variant, and
            // the call still counts as successful.
            result = fromVariant(answer).value_or(Variant());
        }
        VariantClear(&answer);
        // Other success codes, such as S_FALSE, are folded into kOk.
        return SUCCEEDED(status) ? kOk : status;
    }

  protected:
    ~ComDispatchClient() override {
        if (table_ != nullptr) {
            // The global table keeps its own hold on the object, so the registration has to be
            // revoked as well as our reference released.
            table_->RevokeInterfaceFromGlobal(cookie_);
            table_->Release();
        }
        object_->Release();
    }

  private:
    // The object as the calling thread may use it.
    class Access {
      public:
        // owned tells whether the destructor must release the pointer: true for a proxy, which the
        // table returns with a reference of its own, false for object_, which the client keeps
        // alive.
        Access(IDispatch* object, bool owned) : object_(object), owned_(owned) {}
        ~Access() {
            if (owned_ && object_ != nullptr)
                object_->Release();
        }
        // A copy would release the same proxy twice. access() can still return by value because
        // the result is built directly in the caller's variable.
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;
        IDispatch* operator->() const { return object_; }
        explicit operator bool() const { return object_ != nullptr; }

      private:
        IDispatch* object_;
        bool owned_;
    };

    Access access() {
        if (GetCurrentThreadId() == owner_ || table_ == nullptr) {
            return Access(object_, false);
        }
        // The calling thread needs an apartment before it can obtain and use a proxy.
        joinComOnThisThread();
        IDispatch* proxy = nullptr;
        if (FAILED(table_->GetInterfaceFromGlobal(cookie_, IID_IDispatch,
                                                  reinterpret_cast<void**>(&proxy)))) {
            return Access(nullptr, false);
        }
        return Access(proxy, true);
    }

    IDispatch* object_;
    DWORD owner_;
    IGlobalInterfaceTable* table_ = nullptr;
    DWORD cookie_ = 0;
};

}  // namespace

IDispatch* newComDispatch(Ref<Dispatch> object, const Guid& ownInterface) {
    return new ComDispatch(std::move(object), ownInterface);
}

IClassFactory* newComClassFactory(Ref<ClassFactory> factory, const Guid& ownInterface) {
    return new ComClassFactory(std::move(factory), ownInterface);
}

Ref<Dispatch> wrapComDispatch(IDispatch* object) {
    // The client takes its own reference, so the caller keeps and must still release the one it
    // had. Null gives an empty Ref.
    return object != nullptr ? Ref<Dispatch>(new ComDispatchClient(object)) : Ref<Dispatch>();
}

}  // namespace vireo::automation
