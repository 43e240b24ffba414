/*
 * Supplies the whole style sheet as one raw string literal, so the pointer it returns stays valid
 * for the life of the program. Its class names are the ones the HTML builders write, such as bar,
 * langs, panel, notice, field-error, card, badge and actions. Two rules key on attributes those
 * builders set: a[aria-current] on the current language link and input[aria-invalid] on a field
 * with an error.
 */
#include "site_style.h"

namespace service::site {

// Small screens first (the QR code is scanned with a phone); wider ones get
// a centred column. Colours follow the player: deep purple and amber.
const char *styleSheet()
{
    // The CSS delimiter of the raw literal lets quotes and backslashes appear without escaping.
    // Colours are set once as custom properties in :root and used through var(). main is capped at
    // 42rem and centred with auto margins. word-break and overflow-wrap let the MAC heading,
    // playlist names and addresses wrap instead of widening the page. Buttons and links styled as
    // buttons share one rule, and .secondary and .danger change only their colours.
    return R"CSS(:root{--bg:#1c1433;--panel:#2a1f4a;--line:#43356e;--text:#f3f0fa;--muted:#b9b0d3;--accent:#ffb300;--danger:#e5484d;--ok:#3fb27f}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--text);font:16px/1.5 Roboto,"Segoe UI",system-ui,sans-serif}
.bar{display:flex;flex-wrap:wrap;gap:.5rem;justify-content:space-between;align-items:center;padding:.75rem 1rem;background:#140e27;border-bottom:1px solid var(--line)}
.brand{font-weight:700;color:var(--accent)}
.langs a{color:var(--muted);margin-left:.75rem;text-decoration:none}
.langs a[aria-current]{color:var(--text);font-weight:700;text-decoration:underline}
main{max-width:42rem;margin:0 auto;padding:1rem}
.panel{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:1rem 1.25rem;margin:0 0 1rem}
h1{font-size:1.35rem;margin:.25rem 0 .5rem}
h2{font-size:1.15rem;margin:.25rem 0 .5rem}
.device{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:center;gap:.5rem}
.device h1{margin:0;word-break:break-all}
.hint,.meta{color:var(--muted);font-size:.9rem;margin:.25rem 0}
.empty{color:var(--muted)}
.notice{border-left:4px solid var(--ok);background:#1f3a31;padding:.6rem .8rem;border-radius:6px}
.notice.error{border-color:var(--danger);background:#3d1f29}
.stack label{display:block;margin:.8rem 0 .25rem;font-weight:500}
input[type=text],input[type=url],input[type=password]{width:100%;font:inherit;padding:.7rem .8rem;border-radius:8px;border:1px solid var(--line);background:#160f2b;color:var(--text)}
input:focus{outline:2px solid var(--accent);outline-offset:1px}
input[aria-invalid]{border-color:var(--danger)}
.field-error{color:#ff9aa0;margin:.25rem 0 0;font-size:.9rem}
label.check{display:flex;align-items:center;gap:.5rem;margin-top:1rem;font-weight:500}
label.check input{width:1.25rem;height:1.25rem}
button,.button{display:inline-block;font:inherit;font-weight:600;padding:.65rem 1.1rem;margin:.75rem .5rem 0 0;border-radius:8px;border:0;background:var(--accent);color:#1c1433;text-decoration:none;cursor:pointer;min-height:44px}
.secondary{background:transparent;color:var(--text);border:1px solid var(--line)}
.danger{background:var(--danger);color:#fff}
form.inline button{margin:0}
.playlists{list-style:none;margin:0;padding:0}
.card{border:1px solid var(--line);border-radius:10px;padding:.75rem 1rem;margin:.75rem 0;background:#22183f}
.card .title{font-size:1.1rem;font-weight:600;overflow-wrap:anywhere}
.card .address{font-family:ui-monospace,monospace;font-size:.85rem;color:var(--muted);overflow-wrap:anywhere}
.badge{display:inline-block;font-size:.75rem;font-weight:600;padding:.1rem .5rem;border-radius:999px;background:#3a6df0;color:#fff;vertical-align:middle}
.actions{display:flex;flex-wrap:wrap;align-items:center}
details{border-top:1px solid var(--line);padding:.5rem 0}
summary{cursor:pointer;font-weight:600;padding:.5rem 0;color:var(--accent)}
a{color:var(--accent)}
)CSS";
}

} // namespace service::site
