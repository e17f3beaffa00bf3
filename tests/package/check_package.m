% SPDX-License-Identifier: BSD-3-Clause

function check_package (tarball, prefix, list, root)
  % Installs the package into prefix, checks it, uninstalls it; any
  % failure ends Octave with status 1.
  try
    run_checks (tarball, prefix, list, root);
  catch err
    fprintf (2, "check_package: %s\n", err.message);
    exit (1);
  end
end

function run_checks (tarball, prefix, list, root)
  modules = read_modules (list);
  % the functions written in M, beside the modules' help files
  mfiles = setdiff (strrep ({dir(fullfile (root, "inst", "*.m")).name}, ".m", ""), [modules, {"Contents"}]);
  names = [modules, mfiles];
  % the names of the package's lists, kept by hand for their categories
  check_same (names, index_names (fullfile (root, "package", "INDEX")), "package/INDEX");
  check_same (names, contents_names (fullfile (root, "inst", "Contents.m")), "inst/Contents.m");

  % The package goes into a prefix and package lists of its own, so that
  % whatever the user has installed (potable too, of any version, local or
  % global) is neither seen nor touched: pkg install would otherwise try to
  % replace an installed potable, and fail on a global one.  These settings
  % last as long as this Octave, which check_package.sh starts for the check
  % alone; setting the user's lists back would create the files of those
  % that do not exist.
  lists = {pkg("local_list"), pkg("global_list")};
  before = cellfun (@list_text, lists, "uniformoutput", false);
  mkdir (prefix);
  pkg ("prefix", fullfile (prefix, "share"), fullfile (prefix, "lib"));
  pkg ("local_list", fullfile (prefix, "octave_packages"));
  pkg ("global_list", fullfile (prefix, "global_packages"));
  if (! isempty (pkg ("list")))
    error ("the package lists in %s are not empty", prefix);
  end
  check_installed (tarball, prefix, names, mfiles);
  for i = 1:numel (lists)
    if (! isequal (list_text (lists{i}), before{i}))
      error ("the user's package list %s changed", lists{i});
    end
  end
  printf ("package: %d functions documented and tested\n", numel (names));
end

% A package list's text, or false where there is none.
function text = list_text (file)
  text = false;
  if (exist (file, "file"))
    text = fileread (file);
  end
end

function check_installed (tarball, prefix, names, mfiles)
  pkg ("install", "-local", tarball);
  pkg ("load", "potable");
  % help potable lists every function
  listed = help ("potable");
  unlisted = names(cellfun (@(n) isempty (strfind (listed, n)), names));
  if (! isempty (unlisted))
    error ("help potable does not list {%s}", strjoin (unlisted, ", "));
  end

  failed = {};
  for i = 1:numel (names)
    name = names{i};
    where = which (name);
    kind = ".oct";
    if (any (strcmp (name, mfiles)))
      kind = ".m";
    end
    if (! strncmp (where, prefix, numel (prefix)) || ! strcmp (where(end-numel (kind)+1:end), kind))
      failed{end+1} = sprintf ("%s resolves to %s, not the package's %s", name, where, kind);
      continue;
    end
    lastwarn ("");
    text = help (name);   % an error if it is not documented
    if (! isempty (lastwarn ()) || any (text == "@"))
      failed{end+1} = sprintf ("the Texinfo help of %s does not format cleanly", name);
    end
    if (! strcmp (get_help_text (name), get_help_text_from_file ([where(1:end-numel (kind)) ".m"])))
      failed{end+1} = sprintf ("the help of %s is not that of its help M-file", name);
    end
    for part = {"See also", name}
      if (isempty (strfind (text, part{1})))
        failed{end+1} = sprintf ("the help of %s lacks '%s'", name, part{1});
      end
    end
    [n, nmax] = test (name, "quiet", stdout);
    if (nmax == 0 || n < nmax)
      failed{end+1} = sprintf ("test %s: %d of %d passed", name, n, nmax);
    end
    if (isempty (strfind (fileread ([where(1:end-numel (kind)) ".m"]), "%!demo")))
      failed{end+1} = sprintf ("%s has no demo", name);
    end
    % the Lambert W modules are built with -fno-math-errno, as by CMake:
    % without it their square roots keep a call to the C library's sqrt
    if (strncmp (name, "omega", 5))
      [status, syms] = system (sprintf ("readelf --dyn-syms --wide '%s' | awk '$7 == \"UND\" {print $8}'", where));
      if (status != 0 || ! isempty (regexp (syms, '^sqrt\>', "lineanchors")))
        failed{end+1} = sprintf ("%s was built without -fno-math-errno (it calls sqrt)", name);
      end
    end
  end
  demo ("build_fullmap");

  pkg ("unload", "potable");
  pkg ("uninstall", "-local", "potable");
  if (! isempty (pkg ("list")))
    failed{end+1} = "pkg uninstall left the package installed";
  end
  if (! isempty (failed))
    error ("%s", strjoin (failed, "\n"));
  end
end

function names = read_modules (list)
  lines = strsplit (strtrim (fileread (list)), "\n");
  names = cellfun (@(l) strtok (l), lines, "uniformoutput", false);
end

function names = index_names (file)
  lines = strsplit (fileread (file), "\n");
  names = {};
  for i = 2:numel (lines)   % line 1 is the title
    if (! isempty (lines{i}) && isspace (lines{i}(1)))
      names = [names, strsplit(strtrim (lines{i}))];
    end
  end
end

function names = contents_names (file)
  names = regexp (fileread (file), '(?m)^%   (\w+)\s+-', "tokens");
  names = [names{:}];
end

function check_same (want, have, what)
  missing = setdiff (want, have);
  extra = setdiff (have, want);
  if (! isempty (missing) || ! isempty (extra))
    error ("%s: missing {%s}, not functions {%s}", what, strjoin (missing, ", "), strjoin (extra, ", "));
  end
end
