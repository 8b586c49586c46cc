#!/usr/bin/env python3
"""Processor use of velmora per screen, with the SDL back end under Xvfb.

    tests/e2e/measure_cpu.py [BUILD [DISPLAY]]   (BUILD defaults to ./build,
                                                  DISPLAY to :77)

Starts Xvfb on DISPLAY (640x480, so the window lies at the screen's origin),
the login, update and game servers on the ports ./run uses (the living
world), and the program in a fresh sample folder; plays the session by XTest
key and button events (login, the selection, the world, the main menu, the
frame level raised to 99 on its slider, the window unmapped and mapped
again) and prints, for five seconds of each, the share of one core the
program's process used, and per thread; at the end one summary line per
screen: the process and its main thread.  Run it in a private network
namespace (unshare -n) when the ports may be taken.  Needs Xvfb and libXtst.
"""
import ctypes, ctypes.util, os, re, subprocess, sys, time
import tempfile
B=os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build'); K=tempfile.mkdtemp(prefix='vcpu-')+'/kit'; D=sys.argv[2] if len(sys.argv) > 2 else ':77'
x11=ctypes.CDLL('libX11.so.6'); xt=ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype=ctypes.c_void_p; x11.XOpenDisplay.argtypes=[ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes=[ctypes.c_void_p, ctypes.c_ulong]; x11.XKeysymToKeycode.restype=ctypes.c_ubyte
x11.XFlush.argtypes=[ctypes.c_void_p]
x11.XDefaultRootWindow.argtypes=[ctypes.c_void_p]; x11.XDefaultRootWindow.restype=ctypes.c_ulong
xt.XTestFakeKeyEvent.argtypes=[ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeButtonEvent.argtypes=[ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xt.XTestFakeMotionEvent.argtypes=[ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x11.XQueryTree.argtypes=[ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x11.XUnmapWindow.argtypes=[ctypes.c_void_p, ctypes.c_ulong]; x11.XMapWindow.argtypes=[ctypes.c_void_p, ctypes.c_ulong]
def run(cmd, **kw): return subprocess.Popen(cmd, **kw)
xvfb=run(['Xvfb', D, '-screen', '0', '640x480x24', '-nolisten', 'tcp'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1)
subprocess.run(['rm','-rf',K]); subprocess.run([B+'/tools/datakit/velmora-datakit', K], stdout=subprocess.DEVNULL)
reg=open(K+'/velmora.reg').read()
ver=str(int(re.search(r'"version"=dword:([0-9a-f]+)', reg).group(1),16))
peers=[run([B+'/tools/peers/login-server/velmora-login-server','--port','15100','--accounts',K+'/login-accounts.txt'],stdout=subprocess.DEVNULL),
       run([B+'/tools/peers/update-server/velmora-update-server','--port','15101','--version',ver],stdout=subprocess.DEVNULL),
       run([B+'/tools/peers/game-server/velmora-game-server','--port','5001','--accounts',K+'/game-accounts.txt','--world','1'],stdout=subprocess.DEVNULL)]
time.sleep(0.5)
env=dict(os.environ, DISPLAY=D, VELMORA_BACKEND='sdl', VELMORA_WINDOWED='1', VELMORA_REGISTRY=K+'/velmora.reg', SDL_AUDIODRIVER='dummy')
prog=run([B+'/app/velmora'], cwd=K, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
d=x11.XOpenDisplay(D.encode())
def ticks(pid):
    f=open('/proc/%d/stat'%pid).read().rsplit(')',1)[1].split()
    return int(f[11])+int(f[12])
def threads(pid):
    out={}
    for t in os.listdir('/proc/%d/task'%pid):
        try:
            f=open('/proc/%d/task/%s/stat'%(pid,t)).read(); name=f.split('(')[1].split(')')[0]
            g=f.rsplit(')',1)[1].split(); out[t]=(name,int(g[11])+int(g[12]))
        except OSError: pass
    return out
summary=[]
def measure(name, secs=5):
    t0=ticks(prog.pid); th0=threads(prog.pid); w0=time.time(); time.sleep(secs); t1=ticks(prog.pid); th1=threads(prog.pid); w1=time.time()
    hz=os.sysconf('SC_CLK_TCK'); per=[]; main=0.0
    for t,(n,v) in th1.items():
        if t in th0:
            u=100.0*(v-th0[t][1])/hz/(w1-w0)
            if t==str(prog.pid): main=u
            if u>=0.5: per.append('%s:%s %.0f%%'%(n,t,u))
    total=100.0*(t1-t0)/hz/(w1-w0)
    summary.append((name, total, main))
    print('%-40s %5.1f %% of one core  [%s]'%(name, total, ', '.join(per))); sys.stdout.flush()
def key(ks):
    kc=x11.XKeysymToKeycode(d, ks); xt.XTestFakeKeyEvent(d,kc,1,0); x11.XFlush(d); time.sleep(0.05); xt.XTestFakeKeyEvent(d,kc,0,0); x11.XFlush(d); time.sleep(0.08)
def click(x,y,n=1):
    xt.XTestFakeMotionEvent(d,0,x,y,0); x11.XFlush(d); time.sleep(0.1)
    for i in range(n):
        xt.XTestFakeButtonEvent(d,1,1,0); x11.XFlush(d); time.sleep(0.04); xt.XTestFakeButtonEvent(d,1,0,0); x11.XFlush(d); time.sleep(0.08)
def toplevel():
    root=x11.XDefaultRootWindow(d); r=ctypes.c_ulong(); p=ctypes.c_ulong(); ch=ctypes.POINTER(ctypes.c_ulong)(); n=ctypes.c_uint()
    x11.XQueryTree(d, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(ch), ctypes.byref(n))
    return [ch[i] for i in range(n.value)]
time.sleep(0.3); measure('update check and loading', 2)
time.sleep(2); measure('login screen')
key(0xff0d)
for c in 'test': key(ord(c))
key(0xff09)
for c in 'test': key(ord(c))
key(0xff0d); time.sleep(3)
measure('character selection')
click(120,150,2); time.sleep(6)
click(350,360); time.sleep(1)
measure('world (standing)')
key(0xff1b); time.sleep(0.5); measure('world, main menu open')
# The "Frame Level" slider's right end: level 99, a frame every 2 ms.
click(419, 240); time.sleep(0.5); measure('world, main menu open, frame level 99')
key(0xff1b); time.sleep(0.5); measure('world (standing), frame level 99')
wins=toplevel()
for w in wins: x11.XUnmapWindow(d, w)
x11.XFlush(d); time.sleep(1); measure('world, minimised (unmapped)')
for w in wins: x11.XMapWindow(d, w)
x11.XFlush(d); time.sleep(1); measure('world, restored (frame level 99)')
prog.terminate(); prog.wait()
print('\nsummary (share of one core: the program / its main thread)')
for name, total, main in summary: print('  %-40s %5.1f %%   %5.1f %%'%(name, total, main))
for p in peers: p.terminate()
xvfb.terminate()
import shutil
shutil.rmtree(os.path.dirname(K), ignore_errors=True)
