// TLS material: a private key kept and sent as its PEM text
// ("tls-private-key") and a chain of certificates kept as DER and sent as
// DER or PEM ("tls-certificate").
#pragma once

#include "qel/device_config/components/comp_base.h"

#include <vector>

namespace Qel::Devorra::SettingComp {

class TlsKeyDesc : public DescBase {
public:
  TlsKeyDesc() { type_code = type_tls_private_key; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  // A private key is secret: summaries and pages show "value is protected".
  bool is_password() override { return true; }
};

class TlsCertificateDesc : public DescBase {
public:
  TlsCertificateDesc() { type_code = type_tls_certificate; }
  CompHandle make_component(DescHandle& self, CompHandle& prev) override;
  void read(Xml::Element& element, const std::string& folder) override;

  bool requires_der = false;
};

class TlsKey : public CompBase {
public:
  explicit TlsKey(const DescHandle& description) : CompBase(description) {}
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  std::string get_str() override { return value; }
  void set_str(const std::string& text, bool check = false) override;
  void copy(CompBase& other) override;

  std::string value;
};

class TlsCertificate : public CompBase {
public:
  explicit TlsCertificate(const DescHandle& description);
  void read(MessageHandle& message) override;
  void write(MessageHandle& message) override;
  using CompBase::format;
  void format(std::ostream& out, bool translate) override;
  void input(std::istream& in, bool translate) override;
  std::string get_str() override;
  void set_str(const std::string& text, bool check = false) override;
  void copy(CompBase& other) override;

  // Replaces the list by the certificates of a PEM text.
  void read_pem(const std::string& text);

  std::vector<StrBin> certificates;
  Qel::SharedPtr<TlsCertificateDesc> desc;
};

}  // namespace Qel::Devorra::SettingComp
