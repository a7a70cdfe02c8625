#pragma once

// The maker's and the magazine's addresses, in the form the shell receives them: web
// addresses as bare host names with an optional path (ShellOpen puts the scheme in front).
namespace kestrama {

inline constexpr char kMakerName[] = "Falkenau Software";
inline constexpr char kHomePageAddress[] = "www.kestrama.example";
inline constexpr char kDownloadPageAddress[] = "www.kestrama.example/download";
inline constexpr char kMakerPageAddress[] = "www.kestrama.example/ueber-uns";
inline constexpr char kMagazinePageAddress[] = "www.dateiwelt-magazin.example";
inline constexpr char kSupportMailAddress[] = "support@kestrama.example";

}  // namespace kestrama
