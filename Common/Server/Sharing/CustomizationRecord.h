/*
 * Holds one reply's customisation values as optional fields, next to a static table that pairs
 * element names with pointers to the text members. Code that goes through the table can reach each
 * listed field by name without spelling out the members. The number has a type of its own and so
 * stays outside the table. A change to the text fields therefore has to be made in the members and
 * in the table alike.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx {

// The server's customisation values, one field per child element of customdata
// and named after it, in the order of the CustomizationData message. Every
// text is passed on as the server sent it; only communityedition is a number.
struct CustomizationRecord {
  std::optional<std::string> devicenode;
  // Values that look like switches stay text as well: the record doesn't turn them into true or
  // false, and an unset one differs from an empty one.
  std::optional<std::string> enabled;
  std::optional<std::string> enableadditionalemailtemplates;
  std::optional<std::string> disablegettingstarted;
  std::optional<std::string> disablegettingstarteduser;
  std::optional<std::string> accessmessage;
  std::optional<std::string> loginlogo;
  std::optional<std::string> mainlogo;
  std::optional<std::string> maindarklogo;
  std::optional<std::string> phonenumberhint;
  std::optional<std::string> loginbg;
  std::optional<std::string> adminloginbg;
  std::optional<std::string> mobileurl;
  std::optional<std::string> desktopurl;
  std::optional<std::string> addinurl;
  std::optional<std::string> product_blog_url;
  std::optional<std::string> enable_social_sharing;
  std::optional<std::string> product_facebook_url;
  std::optional<std::string> product_twitter_url;
  std::optional<std::string> product_help_url;
  std::optional<std::string> product_name;
  std::optional<std::string> product_tech_support_url;
  std::optional<std::string> product_releasenotes_url;
  std::optional<std::string> allow_theme_useroverride;
  std::optional<std::string> high_contrast_mode;
  std::optional<std::string> theme_mode;
  std::optional<std::string> theme_color;
  std::optional<std::string> windowtitle;
  std::optional<std::string> launchurl;
  std::optional<std::string> shownewaccount;
  std::optional<std::string> default_sort_by;
  std::optional<std::string> default_sort_dir;
  std::optional<std::string> allow_default_sort_useroverride;
  std::optional<std::string> showsso;
  std::optional<std::string> showmore;
  std::optional<std::string> additionalloginurllinks;
  std::optional<std::string> showinstalldesktopapps;
  std::optional<std::string> showinstallmobileapps;
  std::optional<std::string> disablemusic;
  std::optional<std::string> disablenewsfeed;
  std::optional<std::string> enabledocpreview;
  std::optional<std::string> initialhistorystring;
  std::optional<std::string> forgotpasswordlink;
  std::optional<std::string> userlogincustomoptionlabel;
  std::optional<std::string> userlogincustomoptionurl;
  std::optional<std::string> customcssfile;
  std::optional<std::string> enablewebedit;
  std::optional<std::string> enablewopiedit;
  std::optional<std::string> disablefolderdownload;
  std::optional<std::string> disablesharedialog;
  std::optional<std::string> disableshareemail;
  std::optional<std::string> singlefileshare_fullscreen_preview;
  std::optional<std::string> defaultfileselection;
  std::optional<std::string> filelistmultiselect;
  std::optional<std::string> transparent_login_panel;
  std::optional<std::string> primary_btn_bg_color;
  std::optional<std::string> primary_link_color;
  std::optional<std::string> enablerecyclebinforntshare;
  std::optional<std::string> oem_disable_option1;
  std::optional<std::string> allowquickeditall;
  std::optional<std::string> showcombinepdfoption;
  std::optional<std::string> hidelatestfileadded;
  std::optional<std::string> enabledisplaynamechange;
  std::optional<std::string> hidesendsharelinkviaemail;
  std::optional<std::string> restrictsharenamechange;
  std::optional<std::string> disableadmingettingstarted;
  std::optional<std::string> hidedirectfilepreview;
  // The pointer type in TextField fits only optional strings, so this field needs handling of its
  // own wherever the table is used. It is the 68th member but takes no table entry: in record
  // order, hidedirectfilepreview has index 66 and defaultexplorerview follows at 67.
  std::optional<std::int64_t> communityedition;
  std::optional<std::string> defaultexplorerview;
  std::optional<std::string> enablewopipreview;
  std::optional<std::string> enablejspreview;
  std::optional<std::string> wopiclient;
  std::optional<std::string> mobilesmartbannerdisabled;

  // The 72 text fields with their element names, in record order.
  struct TextField {
    const char* element;
    // A pointer to member names a field without an object; with a record at hand, record.*field
    // reads or sets it.
    std::optional<std::string> CustomizationRecord::*field;
  };
  // The size is part of the declaration: a new text field needs a larger number here and an entry
  // in the definition. Too many entries don't compile, but too few do, and leave null pointers at
  // the end.
  static const TextField textFields[72];
  // Compares the 73 fields and not the static table; an unset text and an empty one are unequal.
  bool operator==(const CustomizationRecord&) const = default;
};

}  // namespace vx
