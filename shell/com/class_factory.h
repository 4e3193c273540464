// The class factory every extension of the suite hands out: it makes one
// kind of object, refuses aggregation, and counts itself among the
// server's live objects. An object whose QueryInterface fails right after
// it is made is deleted again, so that nothing leaks and the server can
// still be unloaded.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

#include "shell/com/object_count.h"

namespace shellcom {

// `Object` has a reference count starting at 0, QueryInterface that adds a
// reference on success, and Release that deletes it at 0.
template <typename Object>
class ClassFactory : public IClassFactory {
 public:
  ClassFactory() { object_created(); }
  virtual ~ClassFactory() { object_destroyed(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Object* object = new (std::nothrow) Object();
    if (object == nullptr) return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT result = object->QueryInterface(riid, out);
    object->Release();  // deletes it when the interface was refused
    return result;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  long references_ = 0;
};

// DllGetClassObject for one class: a new factory's interface, or
// CLASS_E_CLASSNOTAVAILABLE for any other class.
template <typename Object>
HRESULT get_class_object(REFCLSID served, REFCLSID asked, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(served, asked)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ClassFactory<Object>();
  if (factory == nullptr) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT result = factory->QueryInterface(riid, out);
  factory->Release();
  return result;
}

}  // namespace shellcom
