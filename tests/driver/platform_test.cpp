// The wrappers of the system's calls: UTF-8 names, exclusive creation, replacing renames, file
// identities, the names of Windows' devices, and the temporary file that an interruption removes.
#include "driver/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#endif

namespace tamro {
namespace {

namespace fs = std::filesystem;

// A fresh folder for each test, removed after it.
class platform_test : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock's tick count goes into the folder's name, so tests that start at different ticks
    // get different folders.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = fs::temp_directory_path() / ("tamro2cpp-platform-" + std::to_string(stamp));
    fs::create_directories(folder);
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // clean-up.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // The UTF-8 name of a path in the folder.
  std::string in_folder(const std::string& name) const { return name_of(folder) + "/" + name; }

  fs::path folder;
};

// Reads in binary, so line ends are compared as stored. A file that can't be opened gives an empty
// string.
std::string contents(const std::string& name) {
  std::ifstream in(path_of(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next line of a test runs. An existing file is overwritten.
void write(const std::string& name, const std::string& text) {
  std::ofstream(path_of(name), std::ios::binary) << text;
}

TEST_F(platform_test, utf8_names_are_created_opened_and_listed_as_written) {
  const std::string folder_name = in_folder("папка_フォルダ");
  ASSERT_TRUE(fs::create_directory(path_of(folder_name)));
  const std::string name = folder_name + "/шаблон_テンプレート.tpl";
  // On success the result carries an open file, which the test has to close itself.
  const new_file created = create_new_file(name);
  ASSERT_EQ(created.outcome, creation::created);
  ASSERT_GE(std::fputs("% int x;\n", created.file), 0);
  std::fclose(created.file);

  std::FILE* file = open_file(name, "rb");
  ASSERT_NE(file, nullptr);
  // Zero-filled and longer than the nine bytes expected, so the text read is still terminated when
  // it becomes a string.
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file), 9u);
  std::fclose(file);
  EXPECT_EQ(std::string(text), "% int x;\n");
  // The folder holds just this one file, so the first entry of the listing must be it.
  EXPECT_EQ(name_of(fs::directory_iterator(path_of(folder_name))->path().filename()),
            "шаблон_テンプレート.tpl");
}

TEST_F(platform_test, new_files_are_never_made_over_existing_ones) {
  write(in_folder("old.h"), "old header\n");
  const new_file clash = create_new_file(in_folder("old.h"));
  EXPECT_EQ(clash.outcome, creation::exists);
  EXPECT_EQ(clash.file, nullptr);
  EXPECT_EQ(contents(in_folder("old.h")), "old header\n");

  // 300 characters in one name exceed the 255 that common file systems allow, and this has an
  // outcome of its own.
  EXPECT_EQ(create_new_file(in_folder(std::string(300, 'h'))).outcome, creation::name_too_long);
  // The parent folder doesn't exist, which counts as a general failure and not as a clash of
  // names.
  EXPECT_EQ(create_new_file(in_folder("missing/new.h")).outcome, creation::failed);
}

TEST_F(platform_test, replacing_renames_over_an_existing_file) {
  write(in_folder("new.h"), "new header\n");
  write(in_folder("old.h"), "old header\n");
  ASSERT_TRUE(replace_file(in_folder("new.h"), in_folder("old.h")));
  EXPECT_EQ(contents(in_folder("old.h")), "new header\n");
  EXPECT_FALSE(fs::exists(path_of(in_folder("new.h"))));
  // The first rename used up new.h, so a second one has no source and must report failure.
  EXPECT_FALSE(replace_file(in_folder("new.h"), in_folder("old.h")));
}

TEST_F(platform_test, same_file_is_one_file_by_any_path) {
  fs::create_directory(folder / "a");
  write(in_folder("x.tpl"), "x\n");
  // The same contents as x.tpl on purpose: a comparison by contents would wrongly call the two one
  // file.
  write(in_folder("y.tpl"), "x\n");
  struct row {
    const char* first;
    const char* second;
    bool same;
  };
  // Two missing names are not the same file even when they are spelled alike, because there is no
  // file to identify.
  const row rows[] = {
      {"x.tpl", "x.tpl", true},  {"x.tpl", "./x.tpl", true},  {"x.tpl", "a/../x.tpl", true},
      {"x.tpl", "y.tpl", false}, {"x.tpl", "missing", false}, {"missing", "missing", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.first) + " and " + r.second);
    EXPECT_EQ(is_same_file(in_folder(r.first), in_folder(r.second)), r.same);
  }
}

TEST_F(platform_test, only_existing_writable_files_may_be_written) {
  write(in_folder("x.h"), "x\n");
  EXPECT_TRUE(may_write(in_folder("x.h")));
  EXPECT_FALSE(may_write(in_folder("missing.h")));
  // Asking must leave the file as it was, so the check may not truncate it.
  EXPECT_EQ(contents(in_folder("x.h")), "x\n");
}

TEST_F(platform_test, an_interruption_removes_the_file_named_last) {
  write(in_folder("first.h"), "1\n");
  write(in_folder("second.h"), "2\n");
  {
    // The record of the temporary file is changed only while interruptions are deferred, so that
    // none can act on a half-changed record.
    const interruptions_deferred deferred;
    remove_when_interrupted(in_folder("first.h"));
    // The record holds one name. This call replaces first.h, which is then no longer at risk.
    remove_when_interrupted(in_folder("second.h"));
  }
  // Called directly in place of a real interruption.
  remove_interrupted_temporary();
  EXPECT_TRUE(fs::exists(path_of(in_folder("first.h"))));
  EXPECT_FALSE(fs::exists(path_of(in_folder("second.h"))));
  write(in_folder("second.h"), "2\n");
  {
    const interruptions_deferred deferred;
    // An empty name clears the record, so the next call finds nothing to remove and second.h
    // stays.
    remove_when_interrupted({});
  }
  remove_interrupted_temporary();
  EXPECT_TRUE(fs::exists(path_of(in_folder("second.h"))));
}

#ifdef _WIN32
// The console's handler: what a console event does, on a thread of its own.
DWORD WINAPI act_as_console_event(void*) {
  remove_interrupted_temporary();
  return 0;
}

TEST_F(platform_test, a_console_event_waits_while_the_temporary_file_changes_hands) {
  // The event comes while the record passes from one file to the next; the test lets it reach
  // the record first. Only the file named after the hand-over may go.
  write(in_folder("first.h"), "1\n");
  write(in_folder("second.h"), "2\n");
  {
    const interruptions_deferred deferred;
    remove_when_interrupted(in_folder("first.h"));
  }
  HANDLE event = nullptr;
  {
    const interruptions_deferred deferred;
    // The thread calls the removal while this scope still defers interruptions, so it has to wait
    // until the scope ends.
    event = CreateThread(nullptr, 0, act_as_console_event, nullptr, 0, nullptr);
    ASSERT_NE(event, nullptr);
    // Gives the thread 300 milliseconds to reach the record. The result is ignored, since a thread
    // that waits as it should makes this time out.
    WaitForSingleObject(event, 300);
    // Still inside the deferring scope, so the waiting thread sees second.h as the recorded name
    // when it goes on.
    remove_when_interrupted(in_folder("second.h"));
  }
  // Waits for the thread to end, so the removal is over before the files are checked.
  WaitForSingleObject(event, INFINITE);
  CloseHandle(event);
  EXPECT_TRUE(fs::exists(path_of(in_folder("first.h"))));
  EXPECT_FALSE(fs::exists(path_of(in_folder("second.h"))));
  const interruptions_deferred deferred;
  // Clears the record, so that it names no file of this test afterwards.
  remove_when_interrupted({});
}

TEST_F(platform_test, new_files_are_temporary_until_they_replace_another) {
  const std::string name = in_folder("new.h");
  const new_file created = create_new_file(name);
  ASSERT_EQ(created.outcome, creation::created);
  std::fclose(created.file);
  write(in_folder("old.h"), "old header\n");
  // Attributes of the old file that must carry over to the one replacing it.
  const DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW(path_of(in_folder("old.h")).c_str(), shown));
  ASSERT_TRUE(replace_file(name, in_folder("old.h")));
  // Wine keeps no temporary attribute, and Windows does.
  const DWORD attributes = GetFileAttributesW(path_of(in_folder("old.h")).c_str());
  // The mask leaves out unrelated attributes. Equality means that hidden and system are set and
  // temporary is not.
  EXPECT_EQ(attributes & (shown | FILE_ATTRIBUTE_TEMPORARY), shown);
  // Nothing was written to the new file, so empty contents show that it took the old one's place.
  EXPECT_EQ(contents(in_folder("old.h")), "");
  SetFileAttributesW(path_of(in_folder("old.h")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The access control list of a file: its entries as text, and whether it is protected from its
// folder's.
std::string access_of(const std::string& name) {
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = path_of(name).wstring();
  // The list returned in access points into the descriptor, so freeing the descriptor below
  // releases both. The name is a wstring because the call takes a pointer to non-const characters.
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unknown";
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  std::string text = (control & SE_DACL_PROTECTED) != 0 ? "protected" : "inherits";
  // A file may have no list at all. The null check then skips the loop, and the text is only the
  // first word.
  for (DWORD index = 0; access != nullptr && index < access->AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(access, index, &entry)) {
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      // Each entry adds its type and its mask of rights as numbers. An entry that allows access
      // has type 0, so it reads as 0: and the mask.
      text += " " + std::to_string(allowed->Header.AceType) + ":" + std::to_string(allowed->Mask);
    }
  }
  LocalFree(descriptor);
  return text;
}

TEST_F(platform_test, a_new_file_takes_the_access_control_list_of_the_file_it_replaces) {
  write(in_folder("old.h"), "old header\n");
  // Everyone may read and write it, and nobody else do more: entries of its own, none of its folder's.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESSW entry{};
  // DELETE is granted too, because renaming or removing a file can require that right on the file
  // itself.
  entry.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;
  entry.grfAccessMode = SET_ACCESS;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL access = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &access), static_cast<DWORD>(ERROR_SUCCESS));
  std::wstring old_name = path_of(in_folder("old.h")).wstring();
  // The protected flag keeps the folder's entries out, so the text from access_of starts with
  // "protected".
  ASSERT_EQ(SetNamedSecurityInfoW(old_name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, access, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The list and the SID come from different allocators, so each has its own call to free it. Both
  // are needed until the list is set on the file.
  LocalFree(access);
  FreeSid(everyone);
  const std::string expected = access_of(in_folder("old.h"));

  const new_file created = create_new_file(in_folder("new.h"));
  ASSERT_EQ(created.outcome, creation::created);
  // The lists must differ at first, or the match below would prove nothing about the copying.
  EXPECT_NE(access_of(in_folder("new.h")), expected);
  // Works on the open file, so it has to come before fclose.
  copy_owner_and_mode(created.file, in_folder("old.h"));
  std::fclose(created.file);
  EXPECT_EQ(access_of(in_folder("new.h")), expected);
  ASSERT_TRUE(replace_file(in_folder("new.h"), in_folder("old.h")));
  // The list belongs to the file and not to its name, so it must survive the rename.
  EXPECT_EQ(access_of(in_folder("old.h")), expected);
}

TEST_F(platform_test, a_file_held_open_sharing_nothing_may_still_be_written) {
  write(in_folder("held.h"), "held\n");
  // A share mode of 0 makes other attempts to open the file for reading or writing fail with a
  // sharing violation while this handle is open.
  const HANDLE held = CreateFileW(path_of(in_folder("held.h")).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Being in use at the moment must not be mistaken for lacking permission.
  EXPECT_TRUE(may_write(in_folder("held.h")));
  // Closed before the clean-up, which could not delete the file while it is held this way.
  CloseHandle(held);
}
#endif

TEST(reserved_device_name, is_windows_own) {
  struct row {
    const char* name;
    bool device;
  };
  // Letter case, a leading folder and an extension don't matter, as "dir\\con" and "lpt9.txt"
  // show. What remains must match a device name in full, so "nul_bytes.tpl" is an ordinary file.
  const row rows[] = {
      {"NUL", true},      {"nul", true},      {"Nul.h", true},          {"dir/NUL", true}, {"dir\\con", true},
      {"COM1", true},     {"lpt9.txt", true}, {"COM0", false},          {"null", false},   {"NULL.h", false},
      {"CONSOLE", false}, {"out.h", false},   {"nul_bytes.tpl", false}, {"", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
#ifdef _WIN32
    EXPECT_EQ(is_reserved_device_name(r.name), r.device);
#else
    // Elsewhere these are ordinary file names, so the answer is false for every row.
    EXPECT_FALSE(is_reserved_device_name(r.name));
#endif
  }
}

TEST(utf8_command_line, keeps_every_argument) {
  const char* const narrow[] = {"tamro2cpp", "--output", "", "шаблон.tpl"};
  const utf8_command_line from_narrow(4, narrow);
  ASSERT_EQ(from_narrow.count(), 4);
  // An empty argument keeps its place, so the ones after it don't shift.
  EXPECT_STREQ(from_narrow.values()[2], "");
  EXPECT_STREQ(from_narrow.values()[3], "шаблон.tpl");
  // The array ends in a null pointer after the last argument, like argv, and count() leaves it
  // out.
  EXPECT_EQ(from_narrow.values()[4], nullptr);
#ifdef _WIN32
  // The escapes spell the same Cyrillic name as above in wide characters, which must arrive as
  // UTF-8.
  const wchar_t* const wide[] = {L"tamro2cpp", L"\u0448\u0430\u0431\u043b\u043e\u043d.tpl", L"\u30c6.h"};
  const utf8_command_line from_wide(3, wide);
  ASSERT_EQ(from_wide.count(), 3);
  EXPECT_STREQ(from_wide.values()[1], "шаблон.tpl");
  EXPECT_STREQ(from_wide.values()[2], "テ.h");
#endif
}

} // namespace
} // namespace tamro
