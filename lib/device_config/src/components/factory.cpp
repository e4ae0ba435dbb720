#include "qel/device_config/components/address.h"
#include "qel/core/strings.h"
#include "qel/device_config/components/array_stamp.h"
#include "qel/device_config/components/bitfield.h"
#include "qel/device_config/components/enums.h"
#include "qel/device_config/components/scalar.h"
#include "qel/device_config/components/text.h"
#include "qel/device_config/components/tls.h"

#include "../text_util.h"

#include <new>

namespace Qel::Devorra::SettingComp {

const char* const type_names[24] = {
    "uint1",  "uint2",           "uint4",          "int1",           "int2",   "int4",
    "bool",   "float",           "double",         "enum",           "enumi4", "enumi2",
    "string", "choice",          "bitfield",       "ipaddr",         "tls-private-key",
    "tls-certificate",           "md-float-array", "ssid",           "ipaddr6",
    "serial-no",                 "url-address",    "time-stamp",
};

namespace {

DescBase* make_by_code(int32_t code) {
  switch (code) {
    case type_uint1: return new CompScalarDesc<uint8_t>;
    case type_uint2: return new CompScalarDesc<uint16_t>;
    case type_uint4: return new CompScalarDesc<uint32_t>;
    case type_int1: return new CompScalarDesc<int8_t>;
    case type_int2: return new CompScalarDesc<int16_t>;
    case type_int4: return new CompScalarDesc<int32_t>;
    case type_bool: return new CompScalarDesc<bool>;
    case type_float: return new CompScalarDesc<float>;
    case type_double: return new CompScalarDesc<double>;
    case type_enum: return new CompEnumDesc;
    case type_enumi4: return new CompEnumI4Desc;
    case type_enumi2: return new CompEnumI2Desc;
    case type_string: return new StringCompDesc;
    case type_choice: return new ChoiceCompDesc;
    case type_bitfield: return new BitfieldDesc;
    case type_ipaddr: return new CompIpAddrDesc;
    case type_tls_private_key: return new TlsKeyDesc;
    case type_tls_certificate: return new TlsCertificateDesc;
    case type_md_float_array: return new MdFloatArrayDesc;
    case type_ssid: return new CompSsidDesc;
    case type_ipaddr6: return new CompIpAddr6Desc;
    case type_serial_no: return new CompSerialNoDesc;
    case type_url_address: return new UrlAddressDesc;
    case type_time_stamp: return new TimeStampDesc;
    default: return nullptr;
  }
}

FactoryHandle& the_factory() {
  static FactoryHandle factory;
  return factory;
}

}  // namespace

DescBase* Factory::make_description(const StrUni& type_name) {
  const std::string name = Detail::utf8(type_name);
  for (int32_t code = 1; code <= 24; ++code) {
    if (!Qel::same_ignoring_case(name, type_names[code - 1])) continue;
    try {
      DescBase* description = make_by_code(code);
      description->type_code = code;
      return description;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return nullptr;
}

FactoryHandle get_factory() { return the_factory(); }

void set_factory(FactoryHandle factory) { the_factory() = factory; }

}  // namespace Qel::Devorra::SettingComp
