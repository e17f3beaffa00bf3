% SPDX-License-Identifier: BSD-3-Clause

function reference (root, outdir, version, guide)
  % Writes the function reference into outdir: one page per function of
  % inst/Contents.m, from the Texinfo help that `help name` formats, and
  % index.html with the functions by family and the user guide (guide: an
  % HTML fragment made from the README's section).  Every page is
  % standalone: the style sheet is written into it.
  families = read_families (fullfile (root, "inst", "Contents.m"));
  names = [families.names];
  style = fileread (fullfile (root, "doc", "reference.css"));
  for f = 1:numel (families)
    for k = 1:numel (families(f).names)
      name = families(f).names{k};
      body = function_body (fullfile (root, "inst", [name ".m"]), name, names);
      nav = navigation (families(f), name, version);
      head = sprintf ("<h1>%s</h1>\n", name);
      write_page (fullfile (outdir, [name ".html"]), sprintf ("%s (potable %s)", name, version), style,
                  [nav, head, body]);
    end
  end
  write_page (fullfile (outdir, "index.html"), sprintf ("potable %s function reference", version), style,
              index_body (families, version, linked (fileread (guide), names, "")));
  printf ("%d function pages and index.html in %s\n", numel (names), outdir);
end

% The families of Contents.m: a heading line, then "%   name - summary" lines.
function families = read_families (file)
  families = struct ("title", {}, "names", {}, "summaries", {});
  lines = strsplit (fileread (file), "\n");
  for i = 1:numel (lines)
    entry = regexp (lines{i}, '^%   (\w+)\s+- (.*)$', "tokens", "once");
    if (! isempty (entry))
      families(end).names{end+1} = entry{1};
      families(end).summaries{end+1} = strtrim (entry{2});
    elseif (numel (lines{i}) > 2 && strncmp (lines{i}, "% ", 2) && i + 1 <= numel (lines)
            && ! isempty (regexp (lines{i+1}, '^%   \w+\s+- ', "once")))
      families(end+1).title = strtrim (lines{i}(3:end));
      families(end).names = {};
      families(end).summaries = {};
    end
  end
end

% The help of one function as HTML: Octave's own formatting of its
% Texinfo, with the "See also" entries as links.
function html = function_body (file, name, names)
  [text, format] = get_help_text_from_file (file);
  if (! strcmp (format, "texinfo"))
    error ("reference: the help of %s is %s, not Texinfo", name, format);
  end
  [list, at] = regexp (text, '@seealso\{([^}]*)\}', "tokens", "tokenExtents", "once");
  if (! isempty (list))
    text = [text(1:at(1)-10) "@noindent\n@strong{See also:} " see_also(list{1}, names) text(at(2)+2:end)];
  end
  [html, status] = __makeinfo__ (text, "html");
  if (status != 0)
    error ("reference: makeinfo failed on the help of %s", name);
  end
  html = regexp (html, '<body[^>]*>(.*)</body>', "tokens", "once"){1};
  % the empty category of "@deftypefn {}" shows as a lone colon
  html = strrep (html, '<span class="category">: </span>', "");
  html = linked (strtrim (html), names, name);
end

% Entries that are functions of the toolbox link to their pages; Octave's
% own (ind2sub, ...) are named only.
function s = see_also (list, names)
  items = strtrim (strsplit (list, ","));
  for i = 1:numel (items)
    if (any (strcmp (items{i}, names)))
      items{i} = sprintf ("@uref{%s.html,%s}", items{i}, items{i});
    else
      items{i} = sprintf ("@code{%s}", items{i});
    end
  end
  s = strjoin (items, ", ");
end

% <code>name</code> of another function becomes a link to its page.
function html = linked (html, names, self)
  for i = 1:numel (names)
    if (! strcmp (names{i}, self))
      html = regexprep (html, ['<code>' names{i} '</code>'],
                        ['<a href="' names{i} '.html"><code>' names{i} '</code></a>']);
    end
  end
end

function nav = navigation (family, name, version)
  items = cell (1, numel (family.names));
  for k = 1:numel (family.names)
    if (strcmp (family.names{k}, name))
      items{k} = sprintf ('<span class="here">%s</span>', name);
    else
      items{k} = sprintf ('<a href="%s.html">%s</a>', family.names{k}, family.names{k});
    end
  end
  nav = sprintf ('<nav><a href="index.html">potable %s</a> &raquo; %s: %s</nav>\n', version, family.title,
                 strjoin (items, " "));
end

function body = index_body (families, version, guide)
  body = sprintf ("<h1>potable function reference</h1>\n<p class=\"version\">Version %s</p>\n", version);
  body = [body "<p>Discrete potentials, index-map table kernels, index conversion and the Lambert W "...
          "function, as compiled functions for GNU Octave.  Each page is the help that "...
          "<code>help name</code> shows; the <a href=\"#user-guide\">user guide</a> below gathers "...
          "the conventions and traps the functions share.</p>\n<h2>Functions by family</h2>\n"];
  for f = 1:numel (families)
    body = [body sprintf("<h3>%s</h3>\n<table>\n", families(f).title)];
    for k = 1:numel (families(f).names)
      n = families(f).names{k};
      body = [body sprintf("<tr><td class=\"name\"><a href=\"%s.html\"><code>%s</code></a></td><td>%s</td></tr>\n", ...
                           n, n, html_text (families(f).summaries{k}))];
    end
    body = [body "</table>\n"];
  end
  body = [body guide];
end

function s = html_text (s)
  s = strrep (strrep (strrep (s, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
end

function write_page (file, title, style, body)
  fid = fopen (file, "w");
  if (fid < 0)
    error ("reference: cannot write %s", file);
  end
  fprintf (fid, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  fprintf (fid, "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n");
  fprintf (fid, "<title>%s</title>\n<style>\n%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n", title, style, body);
  fclose (fid);
end
