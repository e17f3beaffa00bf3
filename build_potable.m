% SPDX-License-Identifier: BSD-3-Clause

function build_potable(outdir)
% BUILD_POTABLE  Build every potable module with the host's own mex command.
%   build_potable() builds into ./mex next to this file; build_potable(outdir)
%   builds into outdir.  Runs in MATLAB and in GNU Octave (so it is written in
%   the syntax both accept).  Add outdir to the path to use the modules;
%   each one's help (help NAME) lies beside it.
root = fileparts(mfilename('fullpath'));
if nargin < 1
  outdir = fullfile(root, 'mex');
end
if ~exist(outdir, 'dir')
  mkdir(outdir);
end
in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

% name and folder of every module (the build's potable_modules.txt, which a
% test checks this list against)
modules = {
  'factor_product',     'potential'
  'factor_quotient',    'potential'
  'factor_multiply',    'potential'
  'factor_divide',      'potential'
  'factor_marginal',    'potential'
  'factor_reduce',      'potential'
  'factor_reorder',     'potential'
  'factor_normalize',   'potential'
  'factor_argmax',      'potential'
  'spread_mul_full',    'tablemap'
  'spread_div_full',    'tablemap'
  'collapse_full',      'tablemap'
  'spread_mul_pattern', 'tablemap'
  'spread_div_pattern', 'tablemap'
  'collapse_pattern',   'tablemap'
  'spread_mul_split',   'tablemap'
  'spread_div_split',   'tablemap'
  'collapse_split',     'tablemap'
  'build_fullmap',      'indexing'
  'build_patternmap',   'indexing'
  'build_splitmap',     'indexing'
  'offset_to_coords',   'indexing'
  'coords_to_offset',   'indexing'
  'omegaup',            'omega'
  'omegaup_exparg',     'omega'
  'omegadown',          'omega'
  'omegadown_exparg',   'omega'
  'network_read',       'network'
  'network_write',      'network'
  'network_sample',     'network'
  'jtree_compile',      'jtree'
  'jtree_propagate',    'jtree'
  'jtree_marginal',     'jtree'
};

inc = {['-I' root], ['-I' fullfile(root, 'host')]};
version_src = fullfile(root, 'host', 'mexversion.c');
if in_octave
  % Octave's mex runs mkoctfile, which takes its flags from the environment.
  % -Wno-psabi: the Lambert W loops pass wide vectors only between functions
  % inlined into code built for that width, so GCC's notes that such a call
  % would change the ABI (about 125 lines) do not apply.
  old_cxx = getenv('CXXFLAGS');
  old_ld = getenv('LDFLAGS');
  cxx = [old_cxx ' -std=c++17 -O2 -ffp-contract=off -Wno-psabi'];
  setenv('LDFLAGS', [old_ld ' -Wl,--version-script=' fullfile(root, 'host', 'mex.map')]);
  cleanup = onCleanup(@() restore_env(old_cxx, old_ld)); %#ok<NASGU>
end

built = 0;
for i = 1:size(modules, 1)
  name = modules{i, 1};
  src = fullfile(root, modules{i, 2}, [name '.cpp']);
  if ~exist(src, 'file')
    fprintf('skipping %s: %s not found\n', name, src);
    continue;
  end
  % -fno-math-errno for the Lambert W modules, as the CMake build: a square
  % root that may set errno is a branch and a call, which keeps the compiler
  % from carrying the one-lane loop's chains two at a time; same bits.
  extra = '';
  if strcmp(modules{i, 2}, 'omega')
    extra = ' -fno-math-errno';
  end
  if in_octave
    setenv('CXXFLAGS', [cxx extra]);
    mex('-DPOTABLE_HOST_OCTAVE', '-DPOTABLE_CALL_HEAP', inc{:}, '-o', fullfile(outdir, [name '.mex']), ...
        src, version_src);
  else
    mex('-DPOTABLE_CALL_HEAP', inc{:}, ['CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off' extra], ...
        '-outdir', outdir, '-output', name, src, version_src);
  end
  built = built + 1;
end
% Both hosts read a MEX function's help from an M-file of its name beside it.
% Octave skips a leading license block when it looks for help; MATLAB shows
% the first comment block, so its copies start at the help itself.
if in_octave
  copyfile(fullfile(root, 'inst', '*.m'), outdir);
else
  helps = dir(fullfile(root, 'inst', '*.m'));
  for i = 1:numel(helps)
    copy_help(fullfile(root, 'inst', helps(i).name), fullfile(outdir, helps(i).name));
  end
end
fprintf('built %d modules into %s\n', built, outdir);
end

function restore_env(cxx, ld)
setenv('CXXFLAGS', cxx);
setenv('LDFLAGS', ld);
end

function copy_help(src, dst)
text = fileread(src);
text = regexprep(text, '^% SPDX-License-Identifier:[^\n]*\n\s*\n', '', 'once');
fid = fopen(dst, 'w');
fwrite(fid, text);
fclose(fid);
end
