% SPDX-License-Identifier: BSD-3-Clause

% POTABLE_DOCSTRING  Write a module's help, read from its help M-file, as the
% DEFUN docstring of its oct-file.
%
% potable_docstring (MFILE, HEADER) writes HEADER, which defines the string
% potable_doc, holding the help text that Octave itself reads
% from MFILE (the first comment block after the license line), so the
% oct-file's help is that of the M-file, written in one place.
function potable_docstring (mfile, header)
  [text, format] = get_help_text_from_file (make_absolute_filename (mfile));
  switch (format)
    case "texinfo"
      % Octave strips the marker line from the text it returns, and looks
      % for the marker on a docstring's first line
      text = ["-*- texinfo -*-" text];
    case "plain text"
    otherwise
      error ("potable_docstring: %s has no help text", mfile);
  end
  if (! isempty (strfind (text, ")potable_doc\"")))
    error ("potable_docstring: %s holds the docstring's delimiter", mfile);
  end
  fid = fopen (header, "w");
  if (fid < 0)
    error ("potable_docstring: cannot write %s", header);
  end
  fprintf (fid, "// Made from %s by host/octave/potable_docstring.m.\n", mfile);
  fprintf (fid, "static const char potable_doc[] = R\"potable_doc(%s)potable_doc\";\n", text);
  fclose (fid);
end
