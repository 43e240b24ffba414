#pragma once

namespace service::site {

// The style sheet of every page ("/site.css").
const char *styleSheet();

} // namespace service::site
