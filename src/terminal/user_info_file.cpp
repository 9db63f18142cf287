#include "terminal/user_info_file.h"

namespace trainradio {

namespace {

constexpr const char* kKeyUserCode = "UserCode";
constexpr const char* kKeyUserName = "UserName";
constexpr const char* kKeyUserInfo = "UserInfo";
constexpr const char* kKeyAuthentication = "JQ";
constexpr const char* kKeyDispatchNumber = "DH";
constexpr const char* kKeyStaffNumber = "PH";
constexpr const char* kKeyType = "Type";
constexpr std::size_t kReadBufferSize = 255;

// Keeps the first real failure of a series of reads; a missing file is the
// documented way to get the defaults, not a failure.
void Note(ProfileResult* first, const ProfileResult& r) {
  if (first == nullptr || !first->ok()) return;
  if (!r.ok() && r.error != ProfileError::kNotFound) *first = r;
}

}  // namespace

ProfileResult SaveUserInfo(IniProfile& file, const UserInfoFileValues& v) {
  const std::pair<const char*, std::string> entries[] = {
      {kKeyUserCode, v.userCode},
      {kKeyUserName, v.userName},
      {kKeyUserInfo, v.userInfo},
      {kKeyAuthentication, v.authentication ? "1" : "0"},
      {kKeyDispatchNumber, v.dispatchNumber},
      {kKeyStaffNumber, v.staffNumber},
      {kKeyType, v.type == user_info::RadioType::kHandheld ? "0" : "1"},
  };
  std::vector<IniProfile::KeyValue> values;
  for (const auto& [key, value] : entries) values.emplace_back(key, value);
  return file.WriteStrings(kTelSetSection, values);
}

UserInfoFileValues LoadUserInfo(const IniProfile& file, ProfileResult* result) {
  if (result != nullptr) *result = ProfileResult{};
  const IniSnapshot snapshot = file.Snapshot();
  auto text = [&](const char* key) {
    ProfileResult r;
    std::string value = snapshot.ReadString(kTelSetSection, key, "", kReadBufferSize, &r);
    Note(result, r);
    return value;
  };
  // Only leading digits count: a sign makes the text non-numeric, so "-1" is 0.
  auto number = [&](const char* key) { return user_info::LeadingNumber(text(key)); };
  UserInfoFileValues v;
  v.userCode = text(kKeyUserCode);
  v.userName = text(kKeyUserName);
  v.userInfo = text(kKeyUserInfo);
  v.authentication = number(kKeyAuthentication) != 0;
  v.dispatchNumber = text(kKeyDispatchNumber);
  v.staffNumber = text(kKeyStaffNumber);
  v.type = number(kKeyType) == 0 ? user_info::RadioType::kHandheld : user_info::RadioType::kSectionChief;
  return v;
}

}  // namespace trainradio
