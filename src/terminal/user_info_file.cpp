/*
 * Maps the user page's values onto the seven parameter-file keys and back: UserInfoFileKeys gives
 * each key the rule its text must pass, UserInfoKeyValues writes a UserInfoFileValues as texts in
 * that same order, and UserInfoFromTexts rebuilds the values from a key lookup. Texts pass through
 * unchanged; only the authentication flag and the radio type are reduced to "0" or "1".
 */
#include "terminal/user_info_file.h"

#include <cstdint>

namespace trainradio {

namespace {

constexpr const char* kKeyUserCode = "UserCode";
constexpr const char* kKeyUserName = "UserName";
constexpr const char* kKeyUserInfo = "UserInfo";
constexpr const char* kKeyAuthentication = "JQ";
constexpr const char* kKeyDispatchNumber = "DH";
constexpr const char* kKeyStaffNumber = "PH";
constexpr const char* kKeyType = "Type";

}  // namespace

std::vector<FileKey> UserInfoFileKeys() {
  // The identity code is formed anew from "DH" and "PH" when the file is loaded.
  return {
      {kKeyUserCode, KeyRule::Any()},
      {kKeyUserName, KeyRule::Text(user_info::kOwnerNameBytes)},
      {kKeyUserInfo, KeyRule::Text(user_info::kOwnerInfoBytes)},
      {kKeyAuthentication, KeyRule::Flag()},
      {kKeyDispatchNumber, KeyRule::Number(1, 255)},
      {kKeyStaffNumber, KeyRule::Number(1, 15)},
      {kKeyType, KeyRule::Flag()},
  };
}

std::vector<IniProfile::KeyValue> UserInfoKeyValues(const UserInfoFileValues& v) {
  return {
      {kKeyUserCode, v.userCode},
      {kKeyUserName, v.userName},
      {kKeyUserInfo, v.userInfo},
      {kKeyAuthentication, v.authentication ? "1" : "0"},
      {kKeyDispatchNumber, v.dispatchNumber},
      {kKeyStaffNumber, v.staffNumber},
      {kKeyType, v.type == user_info::RadioType::kHandheld ? "0" : "1"},
  };
}

UserInfoFileValues UserInfoFromTexts(const KeyText& text) {
  // A missing key's text "" reads as 0, so a missing "JQ" means authentication off and a missing
  // "Type" means a handheld radio.
  const auto number = [&](const char* key) { return user_info::LeadingNumber(text(key)); };
  UserInfoFileValues v;
  v.userCode = text(kKeyUserCode);
  v.userName = text(kKeyUserName);
  v.userInfo = text(kKeyUserInfo);
  v.authentication = number(kKeyAuthentication) != 0;
  v.dispatchNumber = text(kKeyDispatchNumber);
  v.staffNumber = text(kKeyStaffNumber);
  // A locomotive or conventional radio is written as "1", so it reads back as section chief, the
  // only non-handheld type this file keeps.
  v.type = number(kKeyType) == 0 ? user_info::RadioType::kHandheld : user_info::RadioType::kSectionChief;
  return v;
}

}  // namespace trainradio
